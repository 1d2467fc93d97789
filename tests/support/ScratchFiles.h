#pragma once
// Private folders for a test and whole files as bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// A new empty folder under $TMPDIR (or /tmp), named `prefix` and six
// random characters; throws when none can be made.
std::filesystem::path MakeScratchFolder(const std::string& prefix);
// Removes `folder` with everything in it, folders a test made read-only too.
void RemoveScratchFolder(const std::filesystem::path& folder);
// The names of the entries of `folder`, sorted.
std::vector<std::string> SortedEntryNames(const std::filesystem::path& folder);

// A new empty folder (MakeScratchFolder), removed with everything in it at
// the end of the scope.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view prefix = "pel-test-");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The path of `name` in it, as text: the file interfaces under test take strings.
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    // The names of its entries, sorted.
    std::vector<std::string> list() const { return SortedEntryNames(m_path); }

private:
    std::filesystem::path m_path;
};

// The whole file; empty when it cannot be read.
Bytes ReadBytes(const std::filesystem::path& path);
// Writes the whole file, making its folders; throws when it cannot.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace test_support
