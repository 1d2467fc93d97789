#pragma once
// The command line's cases as one table, run in process (the roads) and
// through the real program: arguments, files before, exit code, files after.

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Fixtures.h"

struct FileContents {
    std::string name;   // relative to the case folder; may hold folders and blanks
    Bytes bytes;
};

struct RoadCase {
    std::string name;                 // identifier of the case
    std::vector<std::string> args;    // "@/" at the start of one stands for the case folder
    std::vector<FileContents> before;
    int exitCode;
    std::vector<FileContents> after;  // files written or changed; every other file stays as it was
};

const std::vector<RoadCase>& RoadCases();

std::vector<std::string> ExpandArgs(const RoadCase& c, const std::filesystem::path& folder);
void PrepareFolder(const RoadCase& c, const std::filesystem::path& folder);
// The whole content of the case folder after the run.
std::map<std::string, Bytes> ExpectedFiles(const RoadCase& c);

inline std::ostream& operator<<(std::ostream& out, const RoadCase& c)
{
    return out << c.name;
}
