#pragma once
// A child process (a player, a sound server) that lives as long as the test
// needs it and is always reaped.

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace test_support {

// Started from `args` (the program, found on PATH, then its arguments) in
// the test's environment; stopped with SIGTERM, then SIGKILL when it does not
// end within `grace` (a script that stops programs of its own needs the time
// it gives them), and reaped when destroyed.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> args,
                          std::chrono::milliseconds grace = std::chrono::seconds(2));
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    void Stop(int signal = SIGTERM);

private:
    pid_t m_pid = -1;
    std::chrono::milliseconds m_grace;
};

}  // namespace test_support
