/*
 * Drives sound servers through shell commands and pactl's printed text. ServerState reads volumes
 * at construction and writes them back at destruction, through whichever server PULSE_SERVER then
 * names. OwnSoundServer leaves the daemons to a script held as a ChildProcess and learns of them
 * through files the script's folder receives: "ready" ends the wait in Start(), and "server.pid"
 * gives the process that Kill() signals.
 */
#include "tests/support/SoundServer.h"

#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchFiles.h"

namespace test_support {

std::string Shell(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    return output;
}

std::vector<long> ServerVolumes(const std::string& kind, const std::string& device)
{
    const std::string text = Shell("pactl get-" + kind + "-volume " + device);
    std::vector<long> volumes;
    const std::size_t end = text.find('\n');
    // In "front-left: 65536 / 100% / ..." the first " /" has digits before it that follow ": ", so
    // 65536 is taken; the second follows "%", has no digits directly before it, and is passed
    // over. Only the first line is searched. Without a newline `end` is npos, and the loop still
    // stops, as a failed find is not less than it.
    for (std::size_t slash = text.find(" /"); slash < end; slash = text.find(" /", slash + 2)) {
        std::size_t start = slash;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
        if (start < slash && text[start - 1] == ' ' && start >= 2 && text[start - 2] == ':')
            volumes.push_back(std::stol(text.substr(start, slash - start)));
    }
    return volumes;
}

long ServerVolume(const std::string& kind, const std::string& device)
{
    const auto volumes = ServerVolumes(kind, device);
    return volumes.empty() ? -1 : volumes.front();
}

ServerState::ServerState()
    : m_mic(ServerVolume("source", "pel_mic")),
      m_line(ServerVolume("source", "pel_line")),
      m_out(ServerVolume("sink", "pel_out"))
{
}

ServerState::~ServerState()
{
    Shell("pactl set-default-source pel_mic");
    Shell("pactl set-default-sink pel_out");
    Shell("pactl set-source-volume pel_mic " + std::to_string(m_mic));
    Shell("pactl set-source-volume pel_line " + std::to_string(m_line));
    Shell("pactl set-sink-volume pel_out " + std::to_string(m_out));
}

OwnSoundServer::OwnSoundServer()
    : m_folder(MakeScratchFolder("own-server")),
      m_address("unix:" + (m_folder / "runtime" / "pulse" / "native").string())
{
}

OwnSoundServer::~OwnSoundServer()
{
    // The script works in this folder, so it is stopped and reaped before the folder is removed.
    m_script.reset();
    RemoveScratchFolder(m_folder);
}

bool OwnSoundServer::Start()
{
    // The old script is stopped first and its "ready" file removed next; a leftover file would end
    // the wait below before the new server is up.
    m_script.reset();
    std::filesystem::remove(m_folder / "ready");
    // Told to stop, the script stops the server's daemons one by one, giving
    // each 2.5 s before it kills it; killed itself before that, it would leave
    // them running.
    m_script = std::make_unique<ChildProcess>(
        std::vector<std::string>{"bash", PEL_SOUND_SERVER_SCRIPT, m_folder.string()}, std::chrono::seconds(10));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(m_folder / "ready")) {
        if (!m_script->Started() || std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream(m_folder / "server.pid") >> m_pid;
    return m_pid > 0;
}

void OwnSoundServer::Kill(int signal)
{
    if (m_pid > 0) {
        ::kill(m_pid, signal);
        // The script sees it end and stops the rest (PipeWire's other daemons).
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Signal 0 delivers nothing and only asks whether the process still exists.
        while (::kill(m_pid, 0) == 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
    // Destroying the ChildProcess sends the script SIGTERM and waits up to the 10 s grace for its
    // cleanup.
    m_script.reset();
}

std::string OwnSoundServer::Shell(const std::string& command) const
{
    // The shell applies this assignment to the first simple command only, not to one after a pipe
    // or semicolon.
    return test_support::Shell("PULSE_SERVER='" + m_address + "' " + command);
}

ScopedServerAddress::ScopedServerAddress(const std::string& address)
{
    // The value is copied because setenv may invalidate the pointer from getenv. m_had tells a
    // variable that was set but empty from one that was not set.
    if (const char* was = std::getenv("PULSE_SERVER")) {
        m_had = true;
        m_previous = was;
    }
    setenv("PULSE_SERVER", address.c_str(), 1);
}

ScopedServerAddress::~ScopedServerAddress()
{
    if (m_had)
        setenv("PULSE_SERVER", m_previous.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}

}  // namespace test_support
