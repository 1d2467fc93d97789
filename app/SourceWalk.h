#pragma once
// The sources of a run over many files, one at a time: the names given,
// folders walked recursively (in name order), and lists of paths (one a
// line, or NUL-separated). Nothing is collected first, so a list of a
// million paths costs no more memory than one of ten.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct SourceItem {
    std::string path;          // as named, or the folder's path joined with the name found
    std::string relative;      // where its result goes below an output folder; empty when
                               // a list's path leads out of it ("..")
    bool named = false;        // named on the command line itself (not found in a folder or list)
    std::string problem;       // why it cannot be taken, when it cannot
};

class SourceWalk {
public:
    // `wanted` says whether a file found in a folder is a source of this
    // run (a name or a list entry always is). A folder that is
    // `skipFolder` (the output folder) is not walked into.
    SourceWalk(std::function<bool(const std::string& path)> wanted, std::string skipFolder);

    // Gives every source in order to `each`. `listStream` is read for a
    // list named "-". False, with `error`, when a list cannot be read (the
    // sources before it were given).
    bool Walk(const std::vector<std::string>& names, const std::string& list, std::FILE* listStream,
              const std::function<void(SourceItem&&)>& each, std::string& error);

private:
    void Take(const std::string& path, const std::string& relative, bool named,
              const std::function<void(SourceItem&&)>& each);
    void WalkFolder(const std::string& folder, const std::string& relative,
                    const std::function<void(SourceItem&&)>& each);

    std::function<bool(const std::string&)> m_wanted;
    std::string m_skipFolder;
};

// The place below an output folder for `path` as named in a list: the
// path itself without its leading '/' and "." steps; empty when it climbs
// out with "..".
std::string RelativeForList(const std::string& path);
