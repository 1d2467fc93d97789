/*
 * Starts a program with posix_spawnp and ends it with a signal, a bounded wait and, if needed,
 * SIGKILL. Starting and stopping share m_pid: it is positive while there is a child to stop, so a
 * repeated Stop() returns at once.
 */
#include "tests/support/ChildProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace test_support {

ChildProcess::ChildProcess(std::vector<std::string> args, std::chrono::milliseconds grace) : m_grace(grace)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (argv[0] == nullptr || posix_spawnp(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
}

void ChildProcess::Stop(int signal)
{
    if (m_pid <= 0) return;
    ::kill(m_pid, signal);
    int status = 0;
    const auto limit = std::chrono::steady_clock::now() + m_grace;
    while (::waitpid(m_pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // When the loop has already reaped the child, this returns -1, not 0, and no SIGKILL goes to a
    // pid that may be reused.
    if (::waitpid(m_pid, &status, WNOHANG) == 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
}

}  // namespace test_support
