#pragma once
// Unsaved work that must survive the end of the process (a signal, a crash,
// a lost session): a small private record in the temporary folder names the
// working copy, the user's file it belongs to and the undo history's files.
// The running process holds a lock on its record for as long as it lives,
// so the lock, not a process number that may be reused, tells a live
// instance's work from a dead one's; the kernel releases it on any end.

#include <optional>
#include <string>
#include <vector>

#include "core/PosixIo.h"

namespace recovery {

struct Work {
    std::string workFile;             // the working copy; empty: none
    bool modified = false;            // it holds changes not saved anywhere
    bool recording = false;           // a recording was running into it
    std::string path;                 // the user's file; empty: never saved
    std::string title;                // what the window called it
    std::vector<std::string> steps;   // the undo history's files
};

// Text of a record and back; nullopt for one that is torn or not ours.
std::string Format(const Work& work);
std::optional<Work> Parse(const std::string& text);

// This process's record, made on the first Keep and removed by Drop or
// when it ends normally.
class Keeper {
public:
    explicit Keeper(std::string folder);
    ~Keeper();   // a normal end: the work went with it
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;

    // Writes the record (only when it changed); 0 or errno. Work without a
    // working copy and without steps removes it instead.
    int Keep(const Work& work);
    void Drop();
    const std::string& Path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
    std::string m_written;
    posixio::UniqueFd m_fd;
};

// Work of a process that no longer runs, claimed by this process (the lock
// is held until Dismiss or destruction, so no other instance takes it too).
struct Orphan {
    std::string record;
    Work work;
    long long age = 0;   // seconds since the record was last written
    posixio::UniqueFd lock;
};

// Records in `folder` of this user's processes that no longer run, newest
// first. Records of live processes, of other users, or naming files that
// are not this user's private files in `folder`, are left alone. A record
// that names nothing to recover is removed with its steps.
std::vector<Orphan> FindOrphans(const std::string& folder);
// The work was taken over or refused: removes the record and the history's
// files, and the working copy too when `dropWorkFile`.
void Dismiss(Orphan& orphan, bool dropWorkFile);

}  // namespace recovery
