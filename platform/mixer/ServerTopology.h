#pragma once
// How the sound server's outputs and inputs appear as mixer lines and
// controls: "Speakers" with the "Wave" line (the default output) and
// "Recording" with an input selector over every capture input (each source
// that is not a monitor; each port of a source with several). Pure data in,
// pure data out, so that ids and kinds can be checked without a server.

#include "platform/mixer/MixerTopology.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ServerPort {
    std::string name;
    std::string description;
    int type = 0;  // pa_device_port_type_t
};

struct ServerSource {
    std::string name;
    std::string description;
    std::string formFactor;   // device.form_factor
    std::string deviceClass;  // device.class
    bool isMonitor = false;
    std::vector<ServerPort> ports;
    std::string activePort;
    unsigned channels = 1;
};

struct ServerSink {
    std::string name;
    std::string description;
    std::string monitorSource;
    unsigned channels = 2;
};

// In the server's order (by index).
struct ServerSnapshot {
    std::string serverName;
    std::string defaultSink;
    std::string defaultSource;
    std::vector<ServerSink> sinks;
    std::vector<ServerSource> sources;
};

enum class ControlRole { OutputVolume, OutputPeak, InputVolume, InputPeak, InputSelector };

// What a control reads and writes on the server: a sink (OutputVolume), a
// source (the others; OutputPeak reads the default output's monitor).
struct ControlTarget {
    ControlRole role;
    std::string device;
};

struct InputItem {
    DWORD lineId;
    std::string source;
    std::string port;  // empty for a source with at most one port
};

struct ServerTopology {
    MixerTopology mixer;
    std::map<DWORD, ControlTarget> targets;
    std::vector<InputItem> inputs;  // the selector's items, in order
    DWORD selectorId = 0;
    DWORD outputVolumeId = 0;
};

inline constexpr DWORD kSpeakersDestination = 0;
inline constexpr DWORD kRecordingDestination = 1;

ServerTopology BuildServerTopology(const ServerSnapshot& snapshot);

// The component type of an input (port may be null).
DWORD ClassifyInput(const ServerSource& source, const ServerPort* port);

// Line ids (0x20xxxxxx) and control ids (0x1xxxxxxN, N the control's kind)
// come from a 24-bit hash of each line's key; keys that collide are rehashed
// in sorted order, so a given set of keys always gets the same ids.
struct LineIds {
    DWORD line;
    DWORD Control(unsigned kind) const { return 0x10000000u | ((line & 0x00FFFFFFu) << 4) | kind; }
};
std::map<std::string, LineIds> AssignLineIds(std::vector<std::string> keys);
