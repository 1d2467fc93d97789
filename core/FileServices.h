#pragma once
// The few file operations the system needs, with the platform's error
// number (errno) as the result: 0 is success.

#include <string>

namespace files {

bool Exists(const std::string& path);
// Copies `from` onto `to`, replacing a file that is there.
int CopyOverwrite(const std::string& from, const std::string& to);
// Renames `from` to `to`, replacing `to`; across file systems it copies
// (to a temporary name beside `to`, then renames) and removes `from`.
int Move(const std::string& from, const std::string& to);
int Delete(const std::string& path);
// May the current user replace or delete the file at `path`? (0 or errno)
int CheckWritable(const std::string& path);
// $TMPDIR when set and usable, else /tmp.
std::string TempFolder();

}  // namespace files
