#pragma once
// The real program started as the shell starts it, with no display: its
// exit code and what it printed.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Fixtures.h"

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A copy of the program (with its resampling module) and no window module
// beside it, so any attempt to reach the window toolkit would fail visibly.
const std::filesystem::path& ProgramCopy();
std::string ReadText(const std::filesystem::path& path);

// Starts the program in `cwd` with DISPLAY and WAYLAND_DISPLAY unset; its
// output and temporary files go to `scratch`, its standard input is `input`
// (none: /dev/null). `wrapper` comes before the program on the command line
// (prlimit and its switches). -1 when it cannot be started, the reason in
// `error`.
pid_t SpawnProgram(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                   const std::filesystem::path& scratch, std::string& error,
                   const std::vector<std::string>& wrapper = {},
                   const std::filesystem::path& program = ProgramCopy(), const std::filesystem::path& input = {});
// Waits for the program; a signal's end counts as 128 + its number.
RunResult WaitForProgram(pid_t pid, const std::filesystem::path& scratch);
RunResult RunProgram(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                     const std::filesystem::path& scratch, const std::vector<std::string>& wrapper = {},
                     const std::filesystem::path& program = ProgramCopy(),
                     const std::filesystem::path& input = {});

// One folder for the case's files, one beside it for output and temporary files.
struct CaseFolders {
    ScratchFolder root;
    std::filesystem::path files = root.path() / "files";
    std::filesystem::path scratch = root.path() / "scratch";
    CaseFolders()
    {
        std::filesystem::create_directories(files);
        std::filesystem::create_directories(scratch);
    }
};

