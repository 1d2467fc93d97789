#pragma once
// The private sound server of the test session (tests/env/private-session.sh)
// as pactl shows it: commands and their output, device volumes, and the
// defaults and volumes a test changes, put back afterwards; and sound servers
// of a test's own, killed and started again by the test.

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// Runs `command` in a shell and returns what it printed, without trailing
// newlines and blanks; its error output is dropped.
std::string Shell(const std::string& command);

// The raw volumes of all channels of a "sink" or "source" (`kind`), as in
// "Volume: front-left: 65536 / 100% / ...".
std::vector<long> ServerVolumes(const std::string& kind, const std::string& device);
// The first channel's raw volume; -1 when the device has none.
long ServerVolume(const std::string& kind, const std::string& device);

// The volumes of pel_mic, pel_line and pel_out when constructed; destroying
// it makes pel_mic and pel_out the defaults again and puts the volumes back.
class ServerState {
public:
    ServerState();
    ~ServerState();
    ServerState(const ServerState&) = delete;
    ServerState& operator=(const ServerState&) = delete;

private:
    long m_mic, m_line, m_out;
};

class ChildProcess;

// A sound server of the session's kind (PEL_SOUND_SERVER: PulseAudio or
// PipeWire's) with the session's devices (tests/env/sound-server.sh), in a
// scratch folder of its own, at the same address every time it is started.
class OwnSoundServer {
public:
    OwnSoundServer();
    ~OwnSoundServer();
    OwnSoundServer(const OwnSoundServer&) = delete;
    OwnSoundServer& operator=(const OwnSoundServer&) = delete;

    // Starts it, its devices ready; false when it did not start within 20 s.
    bool Start();
    // Kills the process clients talk to (as a crash would) and returns once
    // it is gone; what the server left is cleaned up.
    void Kill(int signal = SIGKILL);
    // "unix:..." for PULSE_SERVER.
    const std::string& Address() const { return m_address; }
    // The process clients talk to; -1 when not running.
    int Pid() const { return m_pid; }
    // `command` run in a shell against this server.
    std::string Shell(const std::string& command) const;

private:
    std::filesystem::path m_folder;
    std::string m_address;
    std::unique_ptr<ChildProcess> m_script;
    int m_pid = -1;
};

// Sets PULSE_SERVER for the scope, then puts back what was there.
class ScopedServerAddress {
public:
    explicit ScopedServerAddress(const std::string& address);
    ~ScopedServerAddress();
    ScopedServerAddress(const ScopedServerAddress&) = delete;
    ScopedServerAddress& operator=(const ScopedServerAddress&) = delete;

private:
    bool m_had = false;
    std::string m_previous;
};

}  // namespace test_support
