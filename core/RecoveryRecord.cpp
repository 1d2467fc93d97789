/*
 * Keeps a text record of unsaved work in a locked file, and finds records whose lock nobody holds
 * any more. Keeper writes what Format produces and keeps the descriptor open, since the lock lives
 * with it. FindOrphans takes the lock of each abandoned record, reads it through Parse and hands
 * record and lock on together as an Orphan, which Dismiss finally removes. File names read from a
 * record must pass IsOwnPrivateFile before they are offered or unlinked.
 */
#include "core/RecoveryRecord.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "core/FileServices.h"

namespace recovery {
namespace {

constexpr const char* kHeader = "Pelorand unsaved work 1";
constexpr const char* kEnd = "end";
constexpr const char* kRecordPrefix = ".PelRecord-";
// This does not begin with kRecordPrefix, so FindOrphans passes over a record that is still being
// made.
constexpr const char* kHiddenPrefix = ".PelNewRecord-";
// Files the program makes in the temporary folder all begin so.
constexpr const char* kOwnPrefix = "Pel";
// ReadAll gives up once the text grows past this, so a huge file under a record's name cannot fill
// the memory.
constexpr std::size_t kMaxRecord = 1 << 20;

// Keep returns 0 for success, so a failure that left errno at 0 still needs a nonzero code.
int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// A path on one line: backslash and line breaks escaped.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// Reverses Escape: the two characters \n become a line break and a doubled backslash a single one.
// A backslash at the end or before another character gives nullopt, which makes Parse refuse the
// whole record.
std::optional<std::string> Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        if (text[i] == '\\') out += '\\';
        else if (text[i] == 'n') out += '\n';
        else return std::nullopt;
    }
    return out;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RealFolder(const std::string& folder)
{
    char resolved[PATH_MAX];
    return ::realpath(folder.c_str(), resolved) ? std::string(resolved) : std::string();
}

// One of this user's private files that the program made in `folder`: only
// such files may be offered or removed on a record's word, whoever wrote it.
bool IsOwnPrivateFile(const std::string& path, const std::string& folder)
{
    // `folder` must already be resolved, because only the folder of `path` is resolved here; a
    // spelling through a symbolic link would not match.
    if (path.empty() || RealFolder(files::FolderOf(path)) != folder) return false;
    if (!StartsWith(BaseName(path), kOwnPrefix)) return false;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link fails the regular-file test whatever it
    // points to.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // No permission bit for group or others may be set: 0600 & 077 is 0 and passes, 0640 & 077 is
    // 040 and does not.
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::optional<std::string> ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        // The text's size doubles as the read offset, so reading starts at the first byte wherever
        // the descriptor's position is.
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > kMaxRecord) return std::nullopt;
    }
}

void RemoveIfOwn(const std::string& path, const std::string& folder)
{
    if (IsOwnPrivateFile(path, folder)) ::unlink(path.c_str());
}

}  // namespace

std::string Format(const Work& work)
{
    std::string text = std::string(kHeader) + "\n";
    text += "work " + Escape(work.workFile) + "\n";
    text += std::string("modified ") + (work.modified ? "1" : "0") + "\n";
    text += std::string("recording ") + (work.recording ? "1" : "0") + "\n";
    text += "path " + Escape(work.path) + "\n";
    text += "title " + Escape(work.title) + "\n";
    for (const std::string& step : work.steps) text += "step " + Escape(step) + "\n";
    // No value can imitate this line: the others begin with a key and a space, and Escape keeps
    // line breaks out of them.
    text += std::string(kEnd) + "\n";
    return text;
}

std::optional<Work> Parse(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return std::nullopt;
    Work work;
    while (std::getline(in, line)) {
        // Whatever follows "end" is the tail of a longer earlier record.
        if (line == kEnd) return work;
        // Only the first space separates, so "title My song" gives the key "title" and the value
        // "My song". An empty value still has its space; a line without one makes the record
        // invalid. Unknown keys are ignored.
        const auto space = line.find(' ');
        if (space == std::string::npos) return std::nullopt;
        const std::string key = line.substr(0, space);
        const std::optional<std::string> value = Unescape(line.substr(space + 1));
        if (!value) return std::nullopt;
        if (key == "work") work.workFile = *value;
        else if (key == "modified") work.modified = *value == "1";
        else if (key == "recording") work.recording = *value == "1";
        else if (key == "path") work.path = *value;
        else if (key == "title") work.title = *value;
        else if (key == "step") work.steps.push_back(*value);
    }
    return std::nullopt;   // torn: no end
}

Keeper::Keeper(std::string folder) : m_folder(std::move(folder)) {}

Keeper::~Keeper() { Drop(); }

void Keeper::Drop()
{
    // Unlinked while the descriptor still holds the lock, so the name is not left standing
    // unlocked.
    if (!m_path.empty()) ::unlink(m_path.c_str());
    m_path.clear();
    m_written.clear();
    m_fd.close();
}

int Keeper::Keep(const Work& work)
{
    if (work.workFile.empty() && work.steps.empty()) {
        Drop();
        return 0;
    }
    const std::string text = Format(work);
    if (m_fd && text == m_written) return 0;
    // Cleared so that ErrnoOr cannot report a value left over from an earlier call.
    errno = 0;
    if (!m_fd) {
        // Made, locked and written under a hidden name, then linked to its
        // visible one: no other instance ever sees it unlocked or empty.
        std::string hidden;
        posixio::UniqueFd fd(files::OpenUniqueFile(m_folder, kHiddenPrefix, hidden));
        if (!fd) return ErrnoOr(EIO);
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 ||
            !posixio::WriteAllAt(fd.get(), text.data(), text.size(), 0)) {
            const int error = ErrnoOr(EIO);
            ::unlink(hidden.c_str());
            return error;
        }
        // The part after the hidden prefix is carried over: ".PelNewRecord-x7" becomes
        // ".PelRecord-x7".
        const std::string suffix = BaseName(hidden).substr(std::char_traits<char>::length(kHiddenPrefix));
        const std::string visible = files::FolderOf(hidden) + "/" + kRecordPrefix + suffix;
        // link fails if the visible name exists, where a rename would replace another record. Both
        // names mean the same file, so the lock taken above holds for the new one.
        const int linked = ::link(hidden.c_str(), visible.c_str()) == 0 ? 0 : ErrnoOr(EIO);
        ::unlink(hidden.c_str());
        if (linked != 0) return linked;
        m_fd = std::move(fd);
        m_path = visible;
        m_written = text;
        return 0;
    }
    // Rewritten in place, so the lock stays: the new text first, then the
    // length; a reader stops at "end" in between.
    if (!posixio::WriteAllAt(m_fd.get(), text.data(), text.size(), 0) ||
        ::ftruncate(m_fd.get(), static_cast<off_t>(text.size())) != 0) {
        // The file may now hold a mixture, so the remembered text is dropped; the next Keep then
        // writes again even if the work is unchanged.
        m_written.clear();
        return ErrnoOr(EIO);
    }
    m_written = text;
    return 0;
}

std::vector<Orphan> FindOrphans(const std::string& folder)
{
    std::vector<Orphan> found;
    const std::string real = RealFolder(folder);
    if (real.empty()) return found;
    DIR* dir = ::opendir(real.c_str());
    if (!dir) return found;
    // Names are collected before any record is handled, because Dismiss unlinks entries of this
    // same folder.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (StartsWith(entry->d_name, kRecordPrefix)) names.emplace_back(entry->d_name);
    ::closedir(dir);

    for (const std::string& name : names) {
        const std::string path = real + "/" + name;
        // O_NOFOLLOW refuses a symbolic link under a record's name, and O_NONBLOCK keeps a FIFO
        // there from stalling the search.
        posixio::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!fd) continue;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            (st.st_mode & 077) != 0)
            continue;
        // A live instance holds its record locked.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        // Read only once the lock is held, so no Keeper is rewriting the text meanwhile.
        const std::optional<std::string> text = ReadAll(fd.get());
        std::optional<Work> work = text ? Parse(*text) : std::nullopt;
        if (!work) continue;   // not one we can read: left alone
        // The lock moves into the orphan with the descriptor. On each `continue` below, the
        // orphan's destructor closes it and so releases the lock.
        Orphan orphan{path, std::move(*work), 0, std::move(fd)};
        orphan.age = static_cast<long long>(std::time(nullptr) - st.st_mtime);

        const Work& w = orphan.work;
        if (!w.workFile.empty() && !IsOwnPrivateFile(w.workFile, real)) {
            // A file this record has no say over: neither offered nor removed.
            if (::access(w.workFile.c_str(), F_OK) == 0) continue;
        }
        // A foreign file that exists was skipped above, so a name failing the check here is one
        // that access could not find. With both flags at 0 the record is dismissed even though its
        // working copy is there.
        if (w.workFile.empty() || !IsOwnPrivateFile(w.workFile, real) || !(w.modified || w.recording)) {
            // Nothing unsaved: an unchanged working copy is the saved sound.
            Dismiss(orphan, true);
            continue;
        }
        found.push_back(std::move(orphan));
    }
    // A smaller age means a later write, so ascending order puts the newest first.
    std::sort(found.begin(), found.end(), [](const Orphan& a, const Orphan& b) { return a.age < b.age; });
    return found;
}

void Dismiss(Orphan& orphan, bool dropWorkFile)
{
    // FindOrphans built the record's path on the resolved folder, which is the form
    // IsOwnPrivateFile compares with.
    const std::string folder = files::FolderOf(orphan.record);
    for (const std::string& step : orphan.work.steps)
        if (step != orphan.work.workFile) RemoveIfOwn(step, folder);
    if (dropWorkFile) RemoveIfOwn(orphan.work.workFile, folder);
    ::unlink(orphan.record.c_str());
    // Released last, after the record's name is gone, so another instance does not find it
    // unlocked in between.
    orphan.lock.close();
}

}  // namespace recovery
