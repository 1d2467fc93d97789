#include "core/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <random>

#include "core/FileServices.h"
#include "core/PendingFiles.h"

namespace files {
namespace {

constexpr const char* kHiddenPrefix = ".Pel";
constexpr mode_t kPrivateMode = 0600;

std::atomic<bool> g_unnamedAllowed{true};

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// A fresh hidden name beside `destination` (not yet created).
std::string HiddenName(const std::string& destination) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06llx", static_cast<unsigned long long>(random() & 0xffffffULL));
    const std::string folder = FolderOf(destination);
    return folder + (folder.back() == '/' ? "" : "/") + kHiddenPrefix + suffix;
}

// Gives the unnamed file `fd` the name `name`: by the descriptor where the
// process may (CAP_DAC_READ_SEARCH), else through /proc.
int LinkUnnamed(int fd, const std::string& name) {
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : ErrnoOr(EIO);
}

}  // namespace

void AllowUnnamedFiles(bool allowed) { g_unnamedAllowed.store(allowed); }

unsigned NewFileMode(unsigned mode) {
    // Reading the mask sets it for a moment: two threads reading it at once
    // would leave it 0 for the rest of the run.
    static std::mutex reading;
    std::lock_guard lock(reading);
    const mode_t mask = ::umask(0);   // the only way to read it
    ::umask(mask);
    return mode & 0777u & ~static_cast<unsigned>(mask);
}

ResultAttributes AttributesForReplacing(const std::string& path, unsigned newMode) {
    ResultAttributes attributes;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        attributes.mode = static_cast<unsigned>(st.st_mode & 0777);
        attributes.owner = st.st_uid;
        attributes.group = st.st_gid;
    } else {
        attributes.mode = NewFileMode(newMode);
    }
    return attributes;
}

unsigned ModeForReplacing(const std::string& path) { return AttributesForReplacing(path).mode; }

ReplacementFile::ReplacementFile(std::string destination) : m_destination(std::move(destination)) {
    const std::string folder = FolderOf(m_destination);
    errno = 0;
    // Linking an unnamed file needs /proc unless the process is privileged.
    if (g_unnamedAllowed.load() && (::geteuid() == 0 || ::access("/proc/self/fd", X_OK) == 0)) {
        m_fd = posixio::UniqueFd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kPrivateMode));
        if (m_fd) return;
        // Not supported here: the hidden name below.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            m_error = ErrnoOr(EIO);
            return;
        }
    }
    m_fd = posixio::UniqueFd(OpenUniqueFile(folder, kHiddenPrefix, m_name));
    if (!m_fd) {
        m_error = ErrnoOr(EIO);
        m_name.clear();
        return;
    }
    m_slot = pending::Add(m_name.c_str());
}

ReplacementFile::~ReplacementFile() { Discard(); }

void ReplacementFile::Discard() noexcept {
    m_fd.close();
    if (!m_name.empty()) ::unlink(m_name.c_str());
    pending::Forget(m_slot);
    m_slot = -1;
    m_name.clear();
}

int ReplacementFile::Commit(const ResultAttributes& attributes, bool durable) {
    if (m_fd && attributes.owner && attributes.group) {
        // Before the mode: a change of owner clears the set-id bits.
        if (::fchown(m_fd.get(), *attributes.owner, *attributes.group) != 0 &&
            ::fchown(m_fd.get(), static_cast<uid_t>(-1), *attributes.group) != 0) {
            // Not allowed here: the result stays the user's own, as an editor's would.
        }
    }
    return Commit(std::optional<unsigned>(attributes.mode), durable);
}

int ReplacementFile::Commit(std::optional<unsigned> mode, bool durable) {
    if (!m_fd) return m_error != 0 ? m_error : EBADF;
    errno = 0;
    int error = 0;
    if (mode && ::fchmod(m_fd.get(), static_cast<mode_t>(*mode & 07777)) != 0) error = ErrnoOr(EIO);
    if (error == 0 && durable && ::fsync(m_fd.get()) != 0) error = ErrnoOr(EIO);
    if (error == 0 && m_name.empty()) {
        // The unnamed file gets a hidden name just before the rename.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = HiddenName(m_destination);
            m_slot = pending::Add(name.c_str());
            error = LinkUnnamed(m_fd.get(), name);
            if (error == 0) {
                m_name = std::move(name);
                break;
            }
            pending::Forget(m_slot);
            m_slot = -1;
            if (error != EEXIST) break;
        }
    }
    // close() reports a late write failure (a full disk over NFS).
    if (error == 0 && !m_fd.close()) error = ErrnoOr(EIO);
    if (error == 0 && ::rename(m_name.c_str(), m_destination.c_str()) != 0) error = ErrnoOr(EIO);
    if (error != 0) {
        Discard();
        return error;
    }
    pending::Forget(m_slot);
    m_slot = -1;
    m_name.clear();
    if (durable) {
        // The rename itself is kept by syncing the folder.
        posixio::UniqueFd folder(::open(FolderOf(m_destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder) ::fsync(folder.get());
    }
    return 0;
}

}  // namespace files
