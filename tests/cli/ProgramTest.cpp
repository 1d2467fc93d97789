// The real program from the shell, with no display: the batch cases, the
// error line, --help, --version and the server start. It runs a copy of the
// program that has no window module beside it, so any attempt to reach the
// window toolkit on these roads would fail visibly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "RoadCases.h"
#include "app/PelorandCommandLineInfo.h"
#include "app/Version.h"
#include "core/Conversions.h"

extern char** environ;

namespace {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

const std::filesystem::path& ProgramCopy()
{
    static const auto folder = std::make_unique<ScratchFolder>();
    static const auto program = [] {
        const auto copy = folder->path() / "bin" / "pelorand";
        std::filesystem::create_directories(copy.parent_path());
        std::filesystem::copy_file(PELORAND_EXE, copy);
        return copy;
    }();
    return program;
}

std::string ReadText(const std::filesystem::path& path)
{
    const Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the program in `cwd` with DISPLAY and WAYLAND_DISPLAY unset; its
// output and temporary files go to `scratch`.
RunResult RunProgram(const std::vector<std::string>& args, const std::filesystem::path& cwd,
               const std::filesystem::path& scratch)
{
    const auto outPath = scratch / "stdout";
    const auto errPath = scratch / "stderr";
    const auto tmp = scratch / "tmp";
    std::filesystem::create_directories(tmp);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry = *e;
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
            !entry.starts_with("TMPDIR="))
            env.emplace_back(entry);
    }
    env.push_back("TMPDIR=" + tmp.string());

    const std::string program = ProgramCopy().string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    RunResult run;
    if (spawned != 0) {
        run.err = std::strerror(spawned);
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
}

std::string TypedSource(const std::vector<std::string>& args)
{
    return ParseCommandLine(args).m_strFileName;
}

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

class ProgramTableTest : public ::testing::TestWithParam<RoadCase> {};

TEST_P(ProgramTableTest, EndsWithTheResultCode)
{
    const RoadCase& c = GetParam();
    CaseFolders folders;
    PrepareFolder(c, folders.files);
    const auto args = ExpandArgs(c, folders.files);

    const RunResult run = RunProgram(args, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(ListFiles(folders.files), ExpectedFiles(c));
    EXPECT_EQ(run.out, "");
    if (c.exitCode == CONV_OK)
        EXPECT_EQ(run.err, "");
    else
        EXPECT_EQ(run.err, "pelorand: " + TypedSource(args) + ": " +
                               GetConvertErrorText(c.exitCode) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramTableTest, ::testing::ValuesIn(RoadCases()),
                         [](const auto& info) { return info.param.name; });

// Starts that end before any road: nothing is converted, nothing is written.
TEST(ProgramInfoTest, HelpVersionAndServerStart)
{
    struct InfoCase {
        std::vector<std::string> args;
        std::string out;   // expected standard output; "Usage:" stands for the usage text
    };
    const std::vector<InfoCase> cases = {
        {{"--help"}, "Usage:"},
        {{"a.wav", "--format=alaw", "-HELP"}, "Usage:"},
        {{"--version"}, std::string(kPelorandVersionText) + "\n"},
        {{"--embedding", "a.wav", "--import"}, ""},
        {{"a.wav", "/Automation", "/format:ulaw"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        CaseFolders folders;
        WriteBytes(folders.files / "a.wav", PlainPcmWave(Repeat(0, 4)));
        const auto before = ListFiles(folders.files);

        const RunResult run = RunProgram(c.args, folders.files, folders.scratch);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        if (c.out == "Usage:") {
            EXPECT_TRUE(run.out.starts_with("Usage: pelorand")) << run.out;
            for (const char* word : {"--import", "--export", "--format=alaw|ulaw|pcm", "--version"})
                EXPECT_NE(run.out.find(word), std::string::npos) << word;
            for (int code : {0, 1, 11, 20, 21, 24, 31, 32, 33, 34, 35})
                EXPECT_NE(run.out.find(GetConvertErrorText(code)), std::string::npos) << code;
        } else {
            EXPECT_EQ(run.out, c.out);
        }
        EXPECT_EQ(ListFiles(folders.files), before);
    }
}

// A start that needs the window loads the window module; this copy has none,
// which shows the batch roads above never asked for it.
TEST(ProgramInfoTest, WindowStartLoadsTheWindowModule)
{
    CaseFolders folders;
    WriteBytes(folders.files / "a.wav", PlainPcmWave(Repeat(0, 4)));
    const RunResult run = RunProgram({"a.wav", "--format:bogus"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.starts_with("pelorand: cannot load the window part: ")) << run.err;
}

}  // namespace
