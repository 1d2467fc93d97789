// Runs the real program from the shell's point of view.
#include "ProgramRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>

// Starts a program as a child process and hands back its exit code and captured text. RunProgram
// joins the two halves, SpawnProgram and WaitForProgram; a caller that must act on the running
// child, such as sending it a signal, calls them itself. The halves share only the pid and the
// `scratch` folder: the child writes its "stdout" and "stderr" files there and the wait reads them
// back, so both need the same folder. A later run in that folder truncates those files, so runs
// that overlap need separate ones.
extern char** environ;

const std::filesystem::path& ProgramCopy()
{
    // Both statics are built on the first call and shared by later ones; the folder object must
    // outlive that call, since the returned path lies inside it.
    static const auto folder = std::make_unique<ScratchFolder>();
    static const auto program = [] {
        const auto copy = folder->path() / "bin" / "pelorand";
        std::filesystem::create_directories(copy.parent_path());
        std::filesystem::copy_file(PELORAND_EXE, copy);
        const std::filesystem::path module = PELORAND_RESAMPLE_MODULE_FILE;
        std::filesystem::copy_file(module, copy.parent_path() / module.filename());
        return copy;
    }();
    return program;
}

std::string ReadText(const std::filesystem::path& path)
{
    const Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Starts the program in `cwd` with DISPLAY and WAYLAND_DISPLAY unset; its
// output and temporary files go to `scratch`. `wrapper` comes before the
// program on the command line (prlimit and its switches). -1 when it
// cannot be started, the reason in `error`.
pid_t SpawnProgram(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                   const std::filesystem::path& scratch, std::string& error,
                   const std::vector<std::string>& wrapper, const std::filesystem::path& program,
                   const std::filesystem::path& input)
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
    // The inherited TMPDIR was dropped above, so this is its sole entry.
    env.push_back("TMPDIR=" + tmp.string());

    std::vector<std::string> line = wrapper;
    line.push_back(program.string());
    line.insert(line.end(), args.begin(), args.end());
    // These pointers reach into the strings of `line`, which must not change until the spawn is
    // done.
    std::vector<char*> argv;
    for (auto& arg : line)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in order: the files are opened before the directory
    // change, so relative paths still resolve against the parent's directory.
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    // With a wrapper, argv[0] is the wrapper, looked up in PATH; if the program behind it cannot
    // start, that shows in the wrapper's exit code, not as -1.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        error = std::strerror(spawned);
        return -1;
    }
    return pid;
}

// Waits for the program; a signal's end counts as 128 + its number.
RunResult WaitForProgram(pid_t pid, const std::filesystem::path& scratch)
{
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult run;
    // For example, SIGKILL (9) gives 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadText(scratch / "stdout");
    run.err = ReadText(scratch / "stderr");
    return run;
}

RunResult RunProgram(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                     const std::filesystem::path& scratch, const std::vector<std::string>& wrapper,
                     const std::filesystem::path& program, const std::filesystem::path& input)
{
    std::string error;
    const pid_t pid = SpawnProgram(args, cwd, scratch, error, wrapper, program, input);
    if (pid < 0) {
        // exitCode keeps its default of -1, which no ended child can yield.
        RunResult run;
        run.err = error;
        return run;
    }
    return WaitForProgram(pid, scratch);
}

