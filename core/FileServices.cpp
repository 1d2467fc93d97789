#include "core/FileServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "core/PosixIo.h"
#include "core/ReplacementFile.h"

namespace files {
namespace {

using posixio::UniqueFd;

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// Copies the whole content of `in` to `out` (both at offset 0).
int CopyContent(int in, int out) {
    bool kernelCopy = true;
    for (;;) {
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1u << 30, 0);
            if (n > 0) continue;
            if (n == 0) return 0;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
            kernelCopy = false;  // fall back to plain reads and writes
        }
        std::vector<char> buffer(1u << 20);
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n == 0) return 0;
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            const iovec piece{buffer.data(), static_cast<std::size_t>(n)};
            if (!posixio::WriteAll(out, {&piece, 1})) return ErrnoOr(EIO);
        }
    }
}

// Copies `from` through a replacement file put in place over `to`, with
// `mode`, or without one the source's permission bits (never set-id ones).
int CopyReplacing(const std::string& from, const std::string& to, std::optional<unsigned> mode,
                  const ResultAttributes* attributes = nullptr) {
    errno = 0;
    std::uint64_t size = 0;
    UniqueFd in = posixio::OpenRegularForReading(from.c_str(), size);
    if (!in) return ErrnoOr(EIO);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return ErrnoOr(EIO);

    ReplacementFile out(to);
    if (!out.IsOpen()) return out.Error();
    if (const int error = CopyContent(in.get(), out.Fd()); error != 0) return error;
    if (attributes) return out.Commit(*attributes, true);
    return out.Commit(mode ? *mode : st.st_mode & 07777 & ~(S_ISUID | S_ISGID), true);
}

}  // namespace

bool Exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool IsSameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

std::string ResolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

int OpenUniqueFile(const std::string& folder, const std::string& prefix, std::string& path) {
    const std::string base = folder.empty() ? std::string(".") : folder;
    std::string pattern = base + (base.back() == '/' ? "" : "/") + prefix + "XXXXXX";
    // mkostemp creates with O_CREAT | O_EXCL and mode 0600: an existing
    // name or a planted link makes it pick another name or fail.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) path = std::move(pattern);
    return fd;
}

int CopyOverwrite(const std::string& from, const std::string& to, std::optional<unsigned> mode) {
    return CopyReplacing(from, to, mode);
}

int CopyOverwrite(const std::string& from, const std::string& to, const ResultAttributes& attributes) {
    return CopyReplacing(from, to, std::nullopt, &attributes);
}

int CopyInto(const std::string& from, const std::string& to) {
    errno = 0;
    std::uint64_t size = 0;
    UniqueFd in = posixio::OpenRegularForReading(from.c_str(), size);
    if (!in) return ErrnoOr(EIO);
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (!out) return ErrnoOr(EIO);
    int error = CopyContent(in.get(), out.get());
    if (!out.close() && error == 0) error = ErrnoOr(EIO);
    return error;
}

int Move(const std::string& from, const std::string& to, const ResultAttributes& attributes) {
    if (attributes.owner && attributes.group) {
        // Given before the rename, so that the file never appears as another's.
        if (::chown(from.c_str(), *attributes.owner, *attributes.group) != 0 &&
            ::chown(from.c_str(), static_cast<uid_t>(-1), *attributes.group) != 0) {
            // Not allowed here: the saved file stays the user's own.
        }
    }
    return Move(from, to, std::optional<unsigned>(attributes.mode));
}

int Move(const std::string& from, const std::string& to, std::optional<unsigned> mode) {
    errno = 0;
    {
        // What the rename puts in place must be on the disk first.
        UniqueFd content(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (!content) return ErrnoOr(EIO);
        if (::fsync(content.get()) != 0 && errno != EINVAL) return ErrnoOr(EIO);
    }
    if (::rename(from.c_str(), to.c_str()) == 0) {
        // Only now, under its new name, may the file lose its privacy.
        if (mode && ::chmod(to.c_str(), static_cast<mode_t>(*mode)) != 0) return ErrnoOr(EIO);
        return 0;
    }
    if (errno != EXDEV) return ErrnoOr(EIO);
    if (const int error = CopyReplacing(from, to, mode); error != 0) return error;
    return ::unlink(from.c_str()) == 0 ? 0 : ErrnoOr(EIO);
}

int Delete(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : ErrnoOr(EIO); }

int CheckWritable(const std::string& path) {
    const std::string folder = FolderOf(path);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return ErrnoOr(EACCES);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : ErrnoOr(EIO);
    if (S_ISLNK(st.st_mode)) return 0;  // replacing a link touches only the folder
    if ((st.st_mode & 0222) == 0) return EACCES;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return ErrnoOr(EACCES);
    // In a sticky folder (like /tmp) only the owners may remove a file.
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX)) {
        const uid_t me = ::geteuid();
        if (me != 0 && me != st.st_uid && me != dir.st_uid) return EPERM;
    }
    return 0;
}

std::string TempFolder() {
    if (const char* dir = std::getenv("TMPDIR"); dir && *dir) {
        struct stat st {};
        if (::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) &&
            ::faccessat(AT_FDCWD, dir, W_OK | X_OK, AT_EACCESS) == 0) {
            return dir;
        }
    }
    return "/tmp";
}

}  // namespace files
