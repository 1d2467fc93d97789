#include "tests/support/SoundServer.h"

#include <cctype>
#include <cstdio>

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

}  // namespace test_support
