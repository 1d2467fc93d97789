#pragma once
// The few file operations the system needs, with the platform's error
// number (errno) as the result: 0 is success.

#include <optional>
#include <string>

namespace files {

struct ResultAttributes;

// Does `path` name a file or folder (links followed)?
bool Exists(const std::string& path);
// Copies `from` onto `to`, replacing a file that is there, through a
// ReplacementFile flushed to the disk: a failure never leaves a half-copied
// `to` nor a temporary file; the copy gets the permission bits `mode`
// (without one, `from`'s).
int CopyOverwrite(const std::string& from, const std::string& to, std::optional<unsigned> mode = std::nullopt);
// The same with the permissions and, where the system allows, the owner of
// `attributes`.
int CopyOverwrite(const std::string& from, const std::string& to, const ResultAttributes& attributes);
// Renames `from` to `to`, replacing `to`, once `from` is on the disk;
// across file systems it copies into a ReplacementFile beside `to` and
// removes `from`. `to` ends with the permission bits `mode` (without one,
// `from`'s). On failure `to` is untouched and `from` stays.
int Move(const std::string& from, const std::string& to, std::optional<unsigned> mode = std::nullopt);
// The same, `to` ending with the permissions of `attributes` and, where the
// system allows, its owner.
int Move(const std::string& from, const std::string& to, const ResultAttributes& attributes);
// Copies `from`'s content into the existing file `to` in place of its own,
// keeping `to`'s permissions (a private temporary file stays private).
int CopyInto(const std::string& from, const std::string& to);
int Delete(const std::string& path);
// May the current user replace or delete the file at `path`? (0 or errno)
// A file without any write permission bit counts as read-only even for
// root. For a path that names nothing: may the file be created there?
int CheckWritable(const std::string& path);
// $TMPDIR when set and usable, else /tmp.
std::string TempFolder();

// Creates a new, empty file "<folder>/<prefix>XXXXXX" (mode 0600, never an
// existing name, never through a link) and opens it for writing. Returns
// the descriptor and sets `path`, or -1 with errno set.
int OpenUniqueFile(const std::string& folder, const std::string& prefix, std::string& path);
// Do both paths name one file (through links, under any spelling)? False
// when either names nothing.
bool IsSameFile(const std::string& a, const std::string& b);
// The file that `path` names, links followed; `path` itself when it names
// nothing (a file about to be made).
std::string ResolvedPath(const std::string& path);
// The folder that holds `path` ("." for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace files
