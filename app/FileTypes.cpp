/*
 * Registers a raw file extension with the desktop by writing a MIME package and an icon into the
 * user's data folder. RegisterFileType normalises and checks the extension, then searches the
 * user's and the shared MIME glob files, and writes only when none maps it. Both files go through
 * one helper that writes beside the target and renames. The database tool runs last, so that it
 * sees the new package; its outcome does not affect the result.
 */
#include "app/FileTypes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/TextCase.h"
#include "res/Icons.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kPackagePrefix = "pelorand-";
constexpr const char* kMimeRefreshTool = "update-mime-database";

// A relative XDG_DATA_HOME is ignored like an unset one; without a usable HOME the path starts at
// the root folder.
fs::path UserDataFolder()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return data;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".local" / "share";
}

std::vector<fs::path> SharedDataFolders()
{
    std::vector<fs::path> folders;
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::stringstream stream(list);
    // Empty and relative entries are dropped, and the order of the list is kept.
    for (std::string folder; std::getline(stream, folder, ':');)
        if (!folder.empty() && folder.front() == '/') folders.emplace_back(folder);
    return folders;
}

// A glob file of the database ("globs2": weight:type:glob[:flags],
// "globs": type:glob) maps the pattern "*.<ext>".
bool GlobFileNames(const fs::path& file, const std::string& pattern, bool weighted)
{
    // A file that is missing or cannot be opened yields no lines, so it counts as not naming the
    // pattern.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string> fields;
        std::stringstream stream(line);
        for (std::string field; std::getline(stream, field, ':');) fields.push_back(field);
        // The line "50:audio/x-alwfile:*.alw" splits into three fields with the glob at index 2;
        // without the weight it is at index 1. The size test below skips shorter lines.
        const std::size_t globIndex = weighted ? 2 : 1;
        if (fields.size() > globIndex && LowerCase(fields[globIndex]) == pattern) return true;
    }
    return false;
}

fs::path PackageFile(const std::string& ext)
{
    return UserDataFolder() / "mime" / "packages" / (kPackagePrefix + ext + ".xml");
}

fs::path IconFile(const std::string& mimeType)
{
    // The slash would otherwise add a folder level: "audio/x-alwfile" becomes
    // "audio-x-alwfile.svg".
    std::string name = mimeType;
    std::replace(name.begin(), name.end(), '/', '-');
    return UserDataFolder() / "icons" / "hicolor" / "scalable" / "mimetypes" / (name + ".svg");
}

std::string XmlEscaped(const std::string& text)
{
    // Each source character is looked at once, so the ampersand of an inserted entity is not
    // escaped again.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

bool WriteWholeFile(const fs::path& path, std::string_view content)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // The partial file lies in the target's own folder, so the rename stays within one file system
    // and readers of the final name never meet half-written content.
    const fs::path partial = path.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Flushing here brings out write errors before the rename; a folder that could not be
        // created also ends up here, as the stream never opened.
        if (!out.flush()) return false;
    }
    fs::rename(partial, path, ec);
    if (ec) fs::remove(partial, ec);
    return !ec;
}

// Rebuilds the user's MIME database when the tool is installed.
void RefreshMimeDatabase()
{
    const std::string folder = (UserDataFolder() / "mime").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 of the child go to /dev/null, which keeps the tool's messages out of the
    // program's own output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(kMimeRefreshTool), const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, kMimeRefreshTool, &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        // Waiting reaps the child and holds the caller until the tool has finished; a wait
        // interrupted by a signal is repeated.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

std::string MimeTypeForExtension(const std::string& extensionWithoutDot)
{
    return "audio/x-" + LowerCase(extensionWithoutDot) + "file";
}

bool IsExtensionKnown(const std::string& extensionWithoutDot)
{
    const std::string pattern = "*." + LowerCase(extensionWithoutDot);
    // Our own package counts even before the database has been rebuilt.
    std::error_code ec;
    if (fs::exists(PackageFile(LowerCase(extensionWithoutDot)), ec)) return true;
    // The user's folder is searched before the shared ones, and the first match ends the search.
    std::vector<fs::path> folders{UserDataFolder()};
    for (const auto& folder : SharedDataFolders()) folders.push_back(folder);
    for (const auto& folder : folders) {
        if (GlobFileNames(folder / "mime" / "globs2", pattern, true)) return true;
        if (GlobFileNames(folder / "mime" / "globs", pattern, false)) return true;
    }
    return false;
}

int RegisterFileType(std::string ext, int iconId, const std::string& description)
{
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    ext = LowerCase(ext);
    // The extension becomes part of a file name and of a glob: a slash would change the path, a
    // colon separates fields in the glob files, and the others are wildcards.
    if (ext.empty() || ext.find_first_of("/:*?[]") != std::string::npos) return 0;
    // Once the package below has been written, later calls return here, so the tool is not run
    // again at each start.
    if (IsExtensionKnown(ext)) return 0;

    const std::string mimeType = MimeTypeForExtension(ext);
    std::string package =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" + mimeType + "\">\n";
    // The description is free text, hence the escaping; an empty one leaves the comment element
    // out.
    if (!description.empty()) package += "    <comment>" + XmlEscaped(description) + "</comment>\n";
    package += "    <glob pattern=\"*." + ext + "\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n";
    if (!WriteWholeFile(PackageFile(ext), package)) return 0;

    int result = 0;
    // Without icon data, or when the icon cannot be written, the result stays 0, yet the type is
    // still registered because the package is already in place.
    const std::string_view icon = IconSvg(iconId);
    if (!icon.empty() && WriteWholeFile(IconFile(mimeType), icon)) result = 1;
    RefreshMimeDatabase();
    return result;
}
