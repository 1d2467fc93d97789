/*
 * Wraps descriptors in a single owner and repeats partial transfers until the whole length is
 * done. The loops share one pattern: a call interrupted by a signal is tried again, and a short
 * count moves the pointer and offset on by what was transferred. CopyAt starts with copies inside
 * the kernel and falls back to a buffer, writing through WriteAllAt.
 */
#include "core/PosixIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <new>

namespace posixio {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test a move onto itself would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        m_fd = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() { close(); }

int UniqueFd::release() noexcept {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool UniqueFd::close() noexcept {
    if (m_fd < 0) return true;
    // Given up before the system call, so that the destructor cannot close the same number again,
    // even after a reported failure.
    const int fd = release();
    return ::close(fd) == 0;
}

UniqueFd OpenRegularForReading(const char* path, std::uint64_t& size) noexcept {
    size = 0;
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) return fd;
    struct stat st {};
    // Type and size are asked of the open descriptor, not of the path, so they describe the file
    // that will be read even if the name is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) return UniqueFd();
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return UniqueFd();
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

bool ReadExactAt(int fd, void* buffer, std::size_t length, std::uint64_t offset) noexcept {
    auto* p = static_cast<unsigned char*>(buffer);
    constexpr std::size_t kMaxTransfer = 1u << 30;
    while (length > 0) {
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
        const ssize_t got = ::pread(fd, p, std::min(length, kMaxTransfer), static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return false;  // end of file before the last byte
        p += got;
        length -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool WriteAll(int fd, std::span<const iovec> pieces) noexcept {
    iovec local[8];
    // Empty pieces count towards the limit of eight too, as they are dropped only below.
    if (pieces.size() > std::size(local)) {
        errno = EINVAL;
        return false;
    }
    std::size_t count = 0;
    for (const iovec& piece : pieces) {
        // With empty pieces left out, a writev result of 0 can only mean no progress, and the loop
        // ends exactly when the last byte is written.
        if (piece.iov_len > 0) local[count++] = piece;
    }
    iovec* next = local;
    while (count > 0) {
        const ssize_t put = ::writev(fd, next, static_cast<int>(count));
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (put == 0) {
            errno = EIO;
            return false;
        }
        auto done = static_cast<std::size_t>(put);
        // Skips the pieces written whole and trims the one cut short. With pieces of 10 and 20
        // bytes and 15 written, the first is passed, done becomes 5, and the second goes on at its
        // byte 5 with 15 left.
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return true;
}

bool WriteAllAt(int fd, const void* data, std::size_t length, std::uint64_t offset) noexcept {
    const auto* p = static_cast<const unsigned char*>(data);
    while (length > 0) {
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            errno = EFBIG;
            return false;
        }
        const ssize_t put = ::pwrite(fd, p, length, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (put == 0) {
            errno = EIO;
            return false;
        }
        p += put;
        length -= static_cast<std::size_t>(put);
        offset += static_cast<std::uint64_t>(put);
    }
    return true;
}

}  // namespace posixio

namespace posixio {

std::optional<std::uint64_t> CopyAt(int in, std::uint64_t from, int out, std::uint64_t to,
                                    std::uint64_t length) noexcept {
    std::uint64_t done = 0;
    bool kernelCopy = true;
    std::unique_ptr<unsigned char[]> buffer;
    constexpr std::size_t kPiece = 1u << 20;
    while (done < length) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, 1u << 30));
        if (kernelCopy) {
            // The call advances these two copies, not the descriptors' own file positions; the
            // next round computes them afresh from `done`.
            auto inAt = static_cast<off_t>(from + done), outAt = static_cast<off_t>(to + done);
            const ssize_t n = ::copy_file_range(in, &inAt, out, &outAt, want, 0);
            if (n > 0) {
                done += static_cast<std::uint64_t>(n);
                continue;
            }
            if (n == 0) break;  // end of the source
            if (errno == EINTR) continue;
            // These errors mean that the kernel cannot copy between this pair of files; anything
            // else is a real failure. The fallback continues at `done`, so bytes already copied
            // are not repeated.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return std::nullopt;
            kernelCopy = false;  // plain reads and writes from here on
        }
        // Allocated on the first fallback round and then reused; a copy done by the kernel needs
        // no buffer.
        if (!buffer) buffer.reset(new (std::nothrow) unsigned char[kPiece]);
        if (!buffer) {
            errno = ENOMEM;
            return std::nullopt;
        }
        const ssize_t got = ::pread(in, buffer.get(), std::min(want, kPiece), static_cast<off_t>(from + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        if (!WriteAllAt(out, buffer.get(), static_cast<std::size_t>(got), to + done)) return std::nullopt;
        done += static_cast<std::uint64_t>(got);
    }
    return done;
}

}  // namespace posixio
