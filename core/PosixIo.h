#pragma once
// Small helpers over POSIX file descriptors used inside the core: an owning
// descriptor and whole reads and writes that survive short transfers.

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace posixio {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const noexcept { return m_fd; }
    explicit operator bool() const noexcept { return m_fd >= 0; }
    int release() noexcept;
    // Closes now; false (errno set) when the system reports a failure.
    bool close() noexcept;

private:
    int m_fd = -1;
};

// Opens an existing regular file for reading without ever blocking on a
// FIFO or device; sets `size`. An invalid descriptor (errno set) otherwise.
UniqueFd OpenRegularForReading(const char* path, std::uint64_t& size) noexcept;

// Reads exactly `length` bytes at `offset`; false on an error or end of file.
bool ReadExactAt(int fd, void* buffer, std::size_t length, std::uint64_t offset) noexcept;

// Writes every byte of the pieces; false (errno set) on failure.
bool WriteAll(int fd, std::span<const iovec> pieces) noexcept;

// Writes all `length` bytes at `offset`; false (errno set) on failure.
bool WriteAllAt(int fd, const void* data, std::size_t length, std::uint64_t offset) noexcept;

// Copies `length` bytes of `in` at `from` to `out` at `to`, in the kernel
// where it can (copy_file_range: no copy through this process, shared
// blocks where the file system has them), else by reads and writes. The
// bytes copied (fewer when `in` ends first), or none (errno set).
std::optional<std::uint64_t> CopyAt(int in, std::uint64_t from, int out, std::uint64_t to,
                                    std::uint64_t length) noexcept;

}  // namespace posixio
