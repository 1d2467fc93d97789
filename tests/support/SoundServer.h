#pragma once
// The private sound server of the test session (tests/env/private-session.sh)
// as pactl shows it: commands and their output, device volumes, and the
// defaults and volumes a test changes, put back afterwards.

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

}  // namespace test_support
