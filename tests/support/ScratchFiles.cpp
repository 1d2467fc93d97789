/*
 * Makes and removes uniquely named temporary folders and moves whole files between disk and byte
 * vectors. ScratchFolder ties the folder functions to a scope, creating in its constructor and
 * removing in its destructor. Making a folder or writing a file throws on failure, but reading a
 * file that cannot be opened gives empty bytes.
 */
#include "tests/support/ScratchFiles.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace test_support {

fs::path MakeScratchFolder(const std::string& prefix)
{
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string;
    // afterwards it holds the real folder name.
    if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    return pattern;
}

void RemoveScratchFolder(const fs::path& folder)
{
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        // The iterator opens a subfolder only when it advances, so rights added here let it
        // descend, and let remove_all delete what lies inside.
        if (entry.is_directory(ec)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(folder, ec);
}

ScratchFolder::ScratchFolder(std::string_view prefix) : m_path(MakeScratchFolder(std::string(prefix))) {}

ScratchFolder::~ScratchFolder() { RemoveScratchFolder(m_path); }

std::vector<std::string> SortedEntryNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace test_support
