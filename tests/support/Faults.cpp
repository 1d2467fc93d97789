/*
 * Makes writes fail through the kernel itself: a filled or read-only tmpfs, removed permission
 * bits, or RLIMIT_FSIZE. A FaultFolder mounts what it needs when constructed, takes the test's
 * files, and turns the fault on only in Arm(), which does nothing when the mount failed. The size
 * limit belongs to a process instead, set either for a scope in this process or in a forked child,
 * where it ends with the child.
 */
#include "tests/support/Faults.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

namespace test_support {

const char* FaultName(Fault fault)
{
    switch (fault) {
    case Fault::SizeLimit: return "size limit";
    case Fault::FullDisk: return "full file system";
    case Fault::ReadOnly: return "read-only folder";
    }
    return "?";
}

bool MountSmallFileSystem(const fs::path& path, std::size_t bytes)
{
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    return ::mount("pel-test", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

FaultFolder::FaultFolder(Fault fault) : m_fault(fault), m_path(MakeScratchFolder("pel-fault-"))
{
    if (fault == Fault::FullDisk || (fault == Fault::ReadOnly && ::geteuid() == 0)) {
        m_mounted = MountSmallFileSystem(m_path, 4u << 20);
        m_available = m_mounted;
    }
}

FaultFolder::~FaultFolder()
{
    // The mount has to go before the folder, since a mount point cannot be removed; MNT_DETACH
    // lets this work even while a file inside is still open.
    if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    RemoveScratchFolder(m_path);
}

void FaultFolder::Arm()
{
    if (!m_available) return;
    if (m_fault == Fault::FullDisk) {
        const int fd = ::open((m_path / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        const std::vector<char> block(64 * 1024, 'f');
        off_t size = 0;
        // The last write before the disk is full may be a short one, so the bytes really written
        // are summed: 4,100,000 would be cut back to 4,083,616.
        for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) size += n;
        // A few KiB stay free: enough to create files, too little for a sound.
        ::ftruncate(fd, size > 16384 ? size - 16384 : 0);
        ::close(fd);
    } else if (m_fault == Fault::ReadOnly) {
        // A remount sets the flags anew, so nosuid and nodev are repeated to keep them.
        if (m_mounted)
            ::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr);
        else
            fs::permissions(m_path, fs::perms::owner_read | fs::perms::owner_exec);
    }
}

FileSizeLimit::FileSizeLimit(std::size_t bytes)
{
    m_previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_previous = limit.rlim_cur;
    // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = m_previous;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, m_previousHandler);
}

ScratchInFolder::ScratchInFolder(const fs::path& parent)
{
    std::string pattern = (parent / "pel-test-XXXXXX").string();
    // mkdtemp writes the final name into `pattern`. On failure m_path stays empty, which is what
    // the destructor and Usable() test for.
    if (::access(parent.c_str(), W_OK) == 0 && ::mkdtemp(pattern.data())) m_path = pattern;
}

ScratchInFolder::~ScratchInFolder()
{
    if (!m_path.empty()) RemoveScratchFolder(m_path);
}

bool ScratchInFolder::Usable(const fs::path& other) const
{
    struct stat here {}, there {};
    return !m_path.empty() && ::stat(m_path.c_str(), &here) == 0 && ::stat(other.c_str(), &there) == 0 &&
           here.st_dev != there.st_dev;
}

int RunWithFault(Fault fault, std::size_t limitBytes, const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    // The child leaves through _exit, so exit handlers and stdio buffers inherited from the test
    // process do not run or get flushed twice. Only the low 8 bits of the body's result come back:
    // 256 would read as 0.
    if (pid == 0) {
        if (fault == Fault::SizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = limitBytes;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support
