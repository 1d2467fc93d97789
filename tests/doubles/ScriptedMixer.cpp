/*
 * Answers mixer requests from memory instead of a sound driver. The function returned by Factory
 * checks the device id and the scripted open result, then hands out a device that shares one State
 * with the script object, so values and failures set after opening still take effect. A device
 * request is logged under the State mutex before its result is decided, so refused requests show
 * up in Calls too. Devices and factories hold the State by shared_ptr and may therefore outlive
 * the ScriptedMixer.
 */
#include "tests/doubles/ScriptedMixer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

struct ScriptedMixer::State {
    mutable std::mutex mutex;
    MixerTopology topology;
    // Flat list per control id. A write stores as many entries as it carried, SetValues stores
    // what it was given, and a device read cuts or pads a copy to the size it asked for.
    std::map<DWORD, std::vector<DWORD>> values;
    MMRESULT openResult = MMSYSERR_NOERROR;
    MMRESULT capsResult = MMSYSERR_NOERROR;
    // In the failure maps a missing key means success, and so does a stored MMSYSERR_NOERROR,
    // which is how a test lifts a failure again.
    std::map<DWORD, MMRESULT> destinationFailures;
    std::map<std::pair<DWORD, DWORD>, MMRESULT> sourceFailures;
    std::map<DWORD, MMRESULT> readFailures;
    std::map<DWORD, MMRESULT> writeFailures;
    std::vector<std::string> calls;
    // OpenHandles reports the size of this map, so an entry must be added on every successful open
    // and erased on close.
    std::map<int, MixerNotice> notices;  // per open device
    // Ids are not reused, so closing one device cannot drop the notice of a device opened later.
    int nextDevice = 0;

    // Takes no lock itself: callers already hold the mutex, and std::mutex must not be locked
    // twice by one thread.
    void Log(std::string text) { calls.push_back(std::move(text)); }
};

namespace {

std::string Hex(DWORD value)
{
    // Eight padded digits make 10 characters plus the terminator, so 16 is enough; 17 becomes
    // 0x00000011.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

MMRESULT Lookup(const std::map<DWORD, MMRESULT>& failures, DWORD key)
{
    auto it = failures.find(key);
    return it == failures.end() ? MMSYSERR_NOERROR : it->second;
}

class ScriptedMixerDevice final : public IMixerDevice {
public:
    ScriptedMixerDevice(std::shared_ptr<ScriptedMixer::State> state, int id) : m_state(std::move(state)), m_id(id) {}
    ~ScriptedMixerDevice() override
    {
        std::lock_guard lock(m_state->mutex);
        // From here on Change no longer finds this handle. A Change that has already copied the
        // notices can still call this one.
        m_state->notices.erase(m_id);
        m_state->Log("close");
    }

    MMRESULT GetDevCaps(MIXERCAPSA& caps) override
    {
        std::lock_guard lock(m_state->mutex);
        m_state->Log("caps");
        if (m_state->capsResult != MMSYSERR_NOERROR) return m_state->capsResult;
        m_state->topology.FillCaps(caps);
        return MMSYSERR_NOERROR;
    }

    MMRESULT GetLineInfo(MIXERLINEA& line, DWORD query) override
    {
        std::lock_guard lock(m_state->mutex);
        MMRESULT failure = MMSYSERR_NOERROR;
        switch (query) {
        case MIXER_GETLINEINFOF_DESTINATION:
            m_state->Log("line dest " + std::to_string(line.dwDestination));
            failure = Lookup(m_state->destinationFailures, line.dwDestination);
            break;
        case MIXER_GETLINEINFOF_SOURCE: {
            m_state->Log("line dest " + std::to_string(line.dwDestination) + " src " + std::to_string(line.dwSource));
            // Keyed by the pair, so FailSource(0, 2, ...) leaves source 2 of destination 1
            // working.
            auto it = m_state->sourceFailures.find({line.dwDestination, line.dwSource});
            if (it != m_state->sourceFailures.end()) failure = it->second;
            break;
        }
        case MIXER_GETLINEINFOF_LINEID:
            m_state->Log("line id " + Hex(line.dwLineID));
            break;
        default:
            m_state->Log("line type " + Hex(line.dwComponentType));
            break;
        }
        // A scripted failure wins over the topology and leaves the line as the caller filled it.
        // Queries by id or type have no failure map, so the topology alone decides them.
        if (failure != MMSYSERR_NOERROR) return failure;
        return m_state->topology.FillLineInfo(line, query);
    }

    MMRESULT GetLineControls(MIXERLINECONTROLSA& request, DWORD query) override
    {
        std::lock_guard lock(m_state->mutex);
        if (query == MIXER_GETLINECONTROLSF_ONEBYTYPE)
            m_state->Log("controls line " + Hex(request.dwLineID) + " type " + Hex(request.dwControlType));
        else if (query == MIXER_GETLINECONTROLSF_ONEBYID)
            m_state->Log("controls id " + Hex(request.dwControlID));
        else
            m_state->Log("controls line " + Hex(request.dwLineID) + " all");
        return m_state->topology.FillLineControls(request, query);
    }

    MMRESULT GetControlDetails(MIXERCONTROLDETAILS& details, DWORD query) override
    {
        std::lock_guard lock(m_state->mutex);
        const bool text = query == MIXER_GETCONTROLDETAILSF_LISTTEXT;
        m_state->Log((text ? "text " : "get ") + Hex(details.dwControlID) + Shape(details));
        const MixerControlDesc* control = nullptr;
        // The topology's own refusal comes first; a scripted read failure applies to requests it
        // accepts. List texts pass through the same map, so FailControlRead stops both values and
        // texts.
        MMRESULT result = m_state->topology.CheckDetails(details, query, control);
        if (result == MMSYSERR_NOERROR) result = Lookup(m_state->readFailures, details.dwControlID);
        if (result != MMSYSERR_NOERROR) return result;
        if (text) {
            MixerTopology::FillListText(*control, details);
        } else {
            // Works on a copy, so resizing leaves the stored list alone. With {5} stored, a
            // request for 2 channels and 0 items reads 5 and 0; an id that was never set reads as
            // zeros.
            std::vector<DWORD> values = m_state->values[details.dwControlID];
            values.resize(Entries(details));
            std::memcpy(details.paDetails, values.data(), values.size() * sizeof(DWORD));
        }
        return MMSYSERR_NOERROR;
    }

    MMRESULT SetControlDetails(const MIXERCONTROLDETAILS& details) override
    {
        std::lock_guard lock(m_state->mutex);
        // Copied ahead of the checks so that the log line shows the values of refused writes as
        // well.
        std::vector<DWORD> values(Entries(details));
        std::memcpy(values.data(), details.paDetails, values.size() * sizeof(DWORD));
        std::string text = "set " + Hex(details.dwControlID) + Shape(details) + ":";
        for (DWORD value : values) text += " " + std::to_string(value);
        m_state->Log(text);
        const MixerControlDesc* control = nullptr;
        MMRESULT result = m_state->topology.CheckDetails(details, MIXER_GETCONTROLDETAILSF_VALUE, control);
        if (result == MMSYSERR_NOERROR) result = Lookup(m_state->writeFailures, details.dwControlID);
        if (result != MMSYSERR_NOERROR) return result;
        // Reached only when both checks pass, so a failed write keeps the old values. Writing
        // calls no notice; Change does that.
        m_state->values[details.dwControlID] = std::move(values);
        return MMSYSERR_NOERROR;
    }

    MMRESULT SetMetering(bool active) override
    {
        std::lock_guard lock(m_state->mutex);
        m_state->Log(active ? "metering on" : "metering off");
        return MMSYSERR_NOERROR;
    }

private:
    static std::size_t Entries(const MIXERCONTROLDETAILS& details)
    {
        // An item count of 0 means one entry per channel: 2 channels with 0 items are 2 entries, 1
        // channel with 3 items is 3.
        return std::size_t{details.cChannels} * std::max<DWORD>(details.cMultipleItems, 1);
    }
    static std::string Shape(const MIXERCONTROLDETAILS& details)
    {
        return " ch " + std::to_string(details.cChannels) + " items " + std::to_string(details.cMultipleItems);
    }

    std::shared_ptr<ScriptedMixer::State> m_state;
    int m_id;
};

}  // namespace

ScriptedMixer::ScriptedMixer() : m_state(std::make_shared<State>()) {}
ScriptedMixer::~ScriptedMixer() = default;

MixerTopology& ScriptedMixer::Topology() { return m_state->topology; }

void ScriptedMixer::SetValues(DWORD controlId, std::vector<DWORD> values)
{
    std::lock_guard lock(m_state->mutex);
    m_state->values[controlId] = std::move(values);
}

std::vector<DWORD> ScriptedMixer::Values(DWORD controlId) const
{
    std::lock_guard lock(m_state->mutex);
    auto it = m_state->values.find(controlId);
    // Gives the list as stored, without the zero padding a device read adds; an unknown id gives
    // an empty list.
    return it == m_state->values.end() ? std::vector<DWORD>{} : it->second;
}

// Holds for all later opens, not just the next one, until it is set again.
void ScriptedMixer::FailOpen(MMRESULT result) { std::lock_guard lock(m_state->mutex); m_state->openResult = result; }
void ScriptedMixer::FailCaps(MMRESULT result) { std::lock_guard lock(m_state->mutex); m_state->capsResult = result; }

void ScriptedMixer::FailDestination(DWORD destination, MMRESULT result)
{
    std::lock_guard lock(m_state->mutex);
    m_state->destinationFailures[destination] = result;
}

void ScriptedMixer::FailSource(DWORD destination, DWORD source, MMRESULT result)
{
    std::lock_guard lock(m_state->mutex);
    m_state->sourceFailures[{destination, source}] = result;
}

void ScriptedMixer::FailControlRead(DWORD controlId, MMRESULT result)
{
    std::lock_guard lock(m_state->mutex);
    m_state->readFailures[controlId] = result;
}

void ScriptedMixer::FailControlWrite(DWORD controlId, MMRESULT result)
{
    std::lock_guard lock(m_state->mutex);
    m_state->writeFailures[controlId] = result;
}

std::vector<std::string> ScriptedMixer::Calls() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->calls;
}

void ScriptedMixer::ClearCalls()
{
    std::lock_guard lock(m_state->mutex);
    m_state->calls.clear();
}

int ScriptedMixer::OpenHandles() const
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<int>(m_state->notices.size());
}

void ScriptedMixer::Change(DWORD controlId)
{
    // The receivers run on a copy, after the mutex is released: one that reads a control or closes
    // its device locks the same mutex and would deadlock otherwise.
    std::vector<MixerNotice> notices;
    {
        std::lock_guard lock(m_state->mutex);
        for (const auto& [id, notice] : m_state->notices) notices.push_back(notice);
    }
    for (const auto& notice : notices) notice(controlId);
}

MixerDeviceFactory ScriptedMixer::Factory()
{
    return [state = m_state](UINT deviceId, MixerNotice notice, std::unique_ptr<IMixerDevice>& device) -> MMRESULT {
        std::lock_guard lock(state->mutex);
        state->Log("open " + std::to_string(deviceId));
        // A wrong id is reported ahead of the scripted open result. Both refusals leave the device
        // pointer untouched and add no handle.
        if (deviceId != 0) return MMSYSERR_BADDEVICEID;
        if (state->openResult != MMSYSERR_NOERROR) return state->openResult;
        const int id = state->nextDevice++;
        state->notices[id] = std::move(notice);
        device = std::make_unique<ScriptedMixerDevice>(state, id);
        return MMSYSERR_NOERROR;
    };
}
