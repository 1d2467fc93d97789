#pragma once
// A mixer device built from given lines and controls, for tests: values live
// in memory, chosen reads and writes fail, outside changes can be simulated,
// and every request that reaches the device is logged as a short text:
//   "open 0", "close", "caps", "line dest 1", "line dest 1 src 2",
//   "line id 0x00000010", "line type 0x00001003",
//   "controls line 0x00000010 type 0x50030001", "controls id 0x00000011",
//   "controls line 0x00000010 all", "get 0x00000011 ch 1 items 0",
//   "text 0x00000011 ch 1 items 3", "set 0x00000011 ch 1 items 3: 0 0 1",
//   "metering on", "metering off".
// Install it with ScopedMixerDeviceFactory(script.Factory()); it then answers
// mixerOpen for device 0.

#include "platform/mixer/MixerDevice.h"
#include "platform/mixer/MixerTopology.h"

#include <memory>
#include <string>
#include <vector>

class ScriptedMixer {
public:
    ScriptedMixer();
    ~ScriptedMixer();
    ScriptedMixer(const ScriptedMixer&) = delete;
    ScriptedMixer& operator=(const ScriptedMixer&) = delete;

    // The lines and controls; set them up before opening.
    MixerTopology& Topology();

    void SetValues(DWORD controlId, std::vector<DWORD> values);
    std::vector<DWORD> Values(DWORD controlId) const;

    void FailOpen(MMRESULT result);
    void FailCaps(MMRESULT result);
    void FailDestination(DWORD destination, MMRESULT result);
    void FailSource(DWORD destination, DWORD source, MMRESULT result);
    void FailControlRead(DWORD controlId, MMRESULT result);
    void FailControlWrite(DWORD controlId, MMRESULT result);

    std::vector<std::string> Calls() const;
    void ClearCalls();
    int OpenHandles() const;

    // A change made elsewhere: every open handle's receiver is told.
    void Change(DWORD controlId);

    MixerDeviceFactory Factory();

    struct State;

private:
    std::shared_ptr<State> m_state;
};
