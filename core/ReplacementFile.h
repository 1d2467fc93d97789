#pragma once
// The one road by which a file is replaced: the new content is written into
// a file of its own and takes the destination's name only once complete,
// so a failure (a full disk, a size limit, a signal) leaves an existing
// destination as it was and no partial file. Where the file system allows,
// the new file has no name at all until then (O_TMPFILE), so even a killed
// process leaves nothing; elsewhere it is a hidden ".Pel..." file beside the
// destination, removed on failure and on the ending signals. It is private
// (0600) from its creation until Commit gives it its final permissions.

#include <sys/types.h>

#include <optional>
#include <string>

#include "core/PosixIo.h"

namespace files {

// What a result written in place of a file gets, as cp and editors give
// it: a file that was there keeps its permissions and its owner; a new
// file gets the permissions it is made with, less the umask.
struct ResultAttributes {
    unsigned mode = 0600;
    std::optional<uid_t> owner;   // the replaced file's, kept where the system allows
    std::optional<gid_t> group;
};
// For a result at `path` (links followed): the file's there, else a new
// file's from `newMode` (a copy's source mode, else 0666).
ResultAttributes AttributesForReplacing(const std::string& path, unsigned newMode = 0666);

class ReplacementFile {
public:
    explicit ReplacementFile(std::string destination);
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();   // removes whatever was not committed

    bool IsOpen() const { return static_cast<bool>(m_fd); }
    int Fd() const { return m_fd.get(); }
    // errno of the failed creation (0 when open).
    int Error() const { return m_error; }

    // Gives the file the permission bits `mode` (none: it stays 0600),
    // flushes it to the disk when `durable`, and puts it in place of the
    // destination. 0, or errno with the destination untouched and nothing
    // left behind.
    int Commit(std::optional<unsigned> mode, bool durable);
    // The same with the owner and group of `attributes` first, where the
    // system allows (giving a file to another user needs root; the group
    // alone is kept where the user belongs to it).
    int Commit(const ResultAttributes& attributes, bool durable);

private:
    std::string m_destination;
    std::string m_name;     // the hidden name while it has one
    int m_slot = -1;        // its entry in the pending list
    posixio::UniqueFd m_fd;
    int m_error = 0;
    void Discard() noexcept;
};

// The permission bits a new file of the user gets: `mode` less the umask.
unsigned NewFileMode(unsigned mode = 0666);
// What a file replacing `path` should get: the permissions of the file
// there (links followed), else a new file's.
unsigned ModeForReplacing(const std::string& path);

// Tests only: false makes every ReplacementFile take the hidden-name road,
// as on file systems without O_TMPFILE.
void AllowUnnamedFiles(bool allowed);

}  // namespace files
