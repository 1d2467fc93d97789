#pragma once
// Folders in which writing fails the way ordinary faults make it fail: a
// full file system, a read-only one, or a limit on the size of the files a
// process may write. For fault-injection tests of the write roads.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace test_support {

enum class Fault { SizeLimit, FullDisk, ReadOnly };
const char* FaultName(Fault fault);

// A fresh folder for `fault`. FullDisk is a small tmpfs (only where the
// process may mount, i.e. root); ReadOnly is a tmpfs mounted read-only for
// root (who ignores permission bits) and a folder without write permission
// for everyone else; SizeLimit is a plain folder (the limit comes from
// RunWithFault). Files put there before Arm() stay; Arm() sets the fault.
class FaultFolder {
public:
    explicit FaultFolder(Fault fault);
    ~FaultFolder();
    FaultFolder(const FaultFolder&) = delete;
    FaultFolder& operator=(const FaultFolder&) = delete;

    bool Available() const { return m_available; }
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    // FullDisk: fills the file system but for a few KiB (a file "filler");
    // ReadOnly: makes the folder read-only.
    void Arm();

private:
    Fault m_fault;
    std::filesystem::path m_path;
    bool m_mounted = false;
    bool m_available = true;
};

// Runs `body` in a child process, under a limit of `limitBytes` on the size
// of written files when `fault` is SizeLimit (SIGXFSZ ignored, as the
// program does, so writes fail with EFBIG), and returns its exit code
// (-1 when it did not exit).
int RunWithFault(Fault fault, std::size_t limitBytes, const std::function<int()>& body);

// A limit on the size of the files this process writes, while it lives
// (SIGXFSZ ignored meanwhile, as the program does, so writes fail with EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::size_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long m_previous = 0;
    void (*m_previousHandler)(int) = nullptr;
};

// A fresh folder inside `parent` (like /dev/shm), removed when destroyed.
class ScratchInFolder {
public:
    explicit ScratchInFolder(const std::filesystem::path& parent);
    ~ScratchInFolder();
    ScratchInFolder(const ScratchInFolder&) = delete;
    ScratchInFolder& operator=(const ScratchInFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    // Made, and on another file system than `other`?
    bool Usable(const std::filesystem::path& other) const;

private:
    std::filesystem::path m_path;
};

// Mounts a tmpfs of `bytes` on the existing folder `path`; false when the
// process may not mount.
bool MountSmallFileSystem(const std::filesystem::path& path, std::size_t bytes);

}  // namespace test_support
