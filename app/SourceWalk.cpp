#include "app/SourceWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/FileServices.h"

namespace {

constexpr std::size_t kListPiece = 64 * 1024;

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder itself, not a link to one.
bool IsRealFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

// Reads a list piece by piece and hands out its entries: NUL-separated
// when its first piece holds a NUL, else one a line.
class ListReader {
public:
    explicit ListReader(int fd) : m_fd(fd) {}

    // The next entry (empty ones are skipped); false at the end or on an error.
    bool Next(std::string& entry)
    {
        for (;;) {
            const auto end = m_buffer.find(m_separator, m_start);
            if (end != std::string::npos) {
                entry.assign(m_buffer, m_start, end - m_start);
                m_start = end + 1;
                if (!entry.empty())
                    return true;
                continue;
            }
            if (m_ended) {
                entry.assign(m_buffer, m_start);
                m_start = m_buffer.size();
                return !entry.empty();
            }
            m_buffer.erase(0, m_start);
            m_start = 0;
            Fill();
        }
    }
    int Error() const { return m_error; }

private:
    void Fill()
    {
        const std::size_t had = m_buffer.size();
        m_buffer.resize(had + kListPiece);
        ssize_t n;
        do
            n = ::read(m_fd, m_buffer.data() + had, kListPiece);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            m_error = errno;
        m_buffer.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n <= 0)
            m_ended = true;
        if (m_first && n > 0) {
            m_first = false;
            if (m_buffer.find('\0') != std::string::npos)
                m_separator = '\0';
        }
    }

    int m_fd;
    std::string m_buffer;
    std::size_t m_start = 0;
    char m_separator = '\n';
    bool m_first = true;
    bool m_ended = false;
    int m_error = 0;
};

}  // namespace

std::string RelativeForList(const std::string& path)
{
    const auto normal = std::filesystem::path(path).lexically_normal().relative_path();
    std::string relative;
    for (const auto& part : normal) {
        if (part == "..")
            return {};
        if (part == "." || part.empty())
            continue;
        relative = Join(relative, part.string());
    }
    return relative;
}

SourceWalk::SourceWalk(std::function<bool(const std::string& path)> wanted, std::string skipFolder)
    : m_wanted(std::move(wanted)), m_skipFolder(std::move(skipFolder))
{
}

void SourceWalk::Take(const std::string& path, const std::string& relative, bool named,
                      const std::function<void(SourceItem&&)>& each)
{
    if (IsFolder(path)) {
        WalkFolder(path, relative, each);
        return;
    }
    SourceItem item;
    item.path = path;
    item.relative = relative;
    item.named = named;
    each(std::move(item));
}

void SourceWalk::WalkFolder(const std::string& folder, const std::string& relative,
                            const std::function<void(SourceItem&&)>& each)
{
    if (!m_skipFolder.empty() && files::IsSameFile(folder, m_skipFolder))
        return;
    // One folder's names at a time, sorted, so that runs are repeatable;
    // the folder says which are folders, so most need no stat of their own.
    std::vector<std::pair<std::string, bool>> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            // A link to a folder is not walked into (as find does not): it
            // may lead back up and round for ever.
            const std::string path = Join(folder, std::string(name));
            if (entry->d_type == DT_LNK && IsFolder(path))
                continue;
            const bool isFolder = entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && IsRealFolder(path));
            if (isFolder || entry->d_type != DT_UNKNOWN || !IsFolder(path))
                names.emplace_back(name, isFolder);
        }
        ::closedir(dir);
    } else {
        // An unreadable folder is a source that fails with its reason.
        SourceItem item;
        item.path = folder;
        item.relative = relative;
        item.problem = std::string("cannot read the folder: ") + std::strerror(errno);
        each(std::move(item));
        return;
    }
    std::sort(names.begin(), names.end());
    for (const auto& [name, isFolder] : names) {
        const std::string path = Join(folder, name);
        const std::string below = Join(relative, name);
        if (isFolder)
            WalkFolder(path, below, each);
        else if (m_wanted(path)) {
            SourceItem item;
            item.path = path;
            item.relative = below;
            each(std::move(item));
        }
    }
}

bool SourceWalk::Walk(const std::vector<std::string>& names, const std::string& list, std::FILE* listStream,
                      const std::function<void(SourceItem&&)>& each, std::string& error)
{
    for (const std::string& name : names) {
        // A folder's results land below the output folder as they lie
        // below it; a file's by its name.
        if (IsFolder(name))
            WalkFolder(name, "", each);
        else
            Take(name, std::filesystem::path(name).filename().string(), true, each);
    }
    if (list.empty())
        return true;
    int fd = -1;
    const bool fromStream = list == "-";
    if (fromStream) {
        fd = ::fileno(listStream);
    } else {
        fd = ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = "cannot read " + list + ": " + std::strerror(errno);
            return false;
        }
    }
    ListReader reader(fd);
    for (std::string entry; reader.Next(entry);)
        Take(entry, RelativeForList(entry), false, each);
    if (!fromStream)
        ::close(fd);
    if (reader.Error() != 0) {
        error = "cannot read " + (fromStream ? std::string("the list on standard input") : list) + ": " +
                std::strerror(reader.Error());
        return false;
    }
    return true;
}
