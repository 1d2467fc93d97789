// The sound server as a mixer device. On the shared connection's loop, a
// cache of the server's outputs, inputs and defaults is kept up to date from
// subscription events, and the mixer's receiver is told which controls
// changed. Mixer calls come from other threads and hold the loop's lock
// while they read the cache.
// It only ever writes what the user set (never raising a volume on its own),
// throttles volume writes, and gives its streams no media role (a "phone"
// role would make servers pause other players).
#include "platform/mixer/PulseMixerDevice.h"

#include "platform/audio/ServerConnection.h"
#include "platform/mixer/PeakMeters.h"
#include "platform/mixer/ServerTopology.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using audio::LoopLock;
using audio::ServerConnection;
// Volume writes while a slider is dragged reach the server at most this often.
constexpr pa_usec_t kWriteInterval = 100 * PA_USEC_PER_MSEC;
// How long reads keep returning our own last write after the server took it,
// so that the echo of an older write never moves a slider back.
constexpr pa_usec_t kEchoGuard = 250 * PA_USEC_PER_MSEC;
constexpr DWORD kVolumeMax = 65535;

// Maps the server's 100 % (PA_VOLUME_NORM, 65536) to 65535. A volume amplified beyond that reads
// as 65535, since the control can show no more.
DWORD ToMixerVolume(pa_volume_t volume)
{
    const double scaled = std::round(static_cast<double>(volume) * kVolumeMax / PA_VOLUME_NORM);
    return static_cast<DWORD>(std::min(scaled, static_cast<double>(kVolumeMax)));
}

// The rounding makes each mixer value survive the trip to the server and back: 32768 becomes 32769
// here, and ToMixerVolume turns that into 32768 again. NoticeServerVolume relies on this when it
// compares a server volume with the value that was set.
pa_volume_t ToServerVolume(DWORD value)
{
    return static_cast<pa_volume_t>(std::lround(static_cast<double>(value) * PA_VOLUME_NORM / kVolumeMax));
}

// The volume is kept apart from `info`, which alone goes into the topology, so a volume change
// needs no rebuild.
struct SinkState {
    ServerSink info;
    pa_cvolume volume{};
};

struct SourceState {
    ServerSource info;
    pa_cvolume volume{};
};

// Our volume writes to one sink or source, throttled.
struct VolumeWrite {
    class PulseMixerDevice* owner = nullptr;
    bool isSink = false;
    std::string name;
    DWORD desired = 0;        // what the user set last
    bool pending = false;     // desired not sent yet
    // Sends the server has not answered yet; raised in Send and lowered in OnWriteDone.
    int inFlight = 0;
    // Starts at 0, so the first write to a device goes out without delay.
    pa_usec_t sentAt = 0;
    // Until this time reads return `desired` instead of the cached volume; 0 means no guard.
    pa_usec_t guardUntil = 0;
    pa_time_event* timer = nullptr;
};

// Calls from the mixer pass through Live, which makes sure the cache belongs to the current
// connection, and then read the topology, the cache or the peak meters. Events travel the other
// way: OnEvent asks the server for the changed entry, the info callbacks compare the answer with
// the cache, store it and notify. Volume writes have their own state in m_writes, which hides the
// cached volume until a write has settled.
class PulseMixerDevice final : public IMixerDevice {
public:
    explicit PulseMixerDevice(MixerNotice notice) : m_notice(std::move(notice)) {}
    ~PulseMixerDevice() override;

    MMRESULT Connect();

    MMRESULT GetDevCaps(MIXERCAPSA& caps) override;
    MMRESULT GetLineInfo(MIXERLINEA& line, DWORD query) override;
    MMRESULT GetLineControls(MIXERLINECONTROLSA& request, DWORD query) override;
    MMRESULT GetControlDetails(MIXERCONTROLDETAILS& details, DWORD query) override;
    MMRESULT SetControlDetails(const MIXERCONTROLDETAILS& details) override;
    MMRESULT SetMetering(bool active) override;

private:
    // Callbacks (loop thread, lock held).
    static void OnServerInfo(pa_context* context, const pa_server_info* info, void* userdata);
    static void OnSinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* userdata);
    static void OnSourceInfo(pa_context* context, const pa_source_info* info, int eol, void* userdata);
    void OnEvent(pa_subscription_event_type_t type, uint32_t index);
    static void OnWriteDone(pa_context* context, int success, void* userdata);
    static void OnWriteTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv, void* userdata);

    // Lock held. True with the server's state read on the connection's
    // current context: after the server went away, the next call connects
    // again (paced for the background reads) and reads it afresh.
    bool Live(ServerConnection::Retry retry = ServerConnection::Retry::Paced);
    bool Load();
    void Forget();
    void Track(pa_operation* operation);
    const ServerTopology& Topology();
    void Notify(DWORD controlId);
    void NotifyInputVolume(const std::string& source);
    void NoticeServerVolume(const std::string& key, const pa_cvolume& volume);
    DWORD ReadVolume(ControlRole role, const std::string& device);
    void WriteVolume(bool isSink, const std::string& name, DWORD value);
    void Send(VolumeWrite& write);
    MMRESULT Select(DWORD item);
    const SinkState* SinkNamed(const std::string& name) const;
    const SourceState* SourceNamed(const std::string& name) const;

    std::shared_ptr<ServerConnection> m_server;  // first in, last out
    MixerNotice m_notice;
    pa_threaded_mainloop* m_loop = nullptr;  // m_server's
    pa_context* m_context = nullptr;         // the one the state was read on
    std::uint64_t m_generation = 0;          // of that context; 0: nothing read
    int m_events = 0;                        // our event handler's id
    std::unique_ptr<PeakMeters> m_peaks;
    bool m_metering = false;
    bool m_loaded = false;      // state read; notices from here on
    bool m_everLoaded = false;  // a later load tells that every value may have changed
    bool m_chose = false;       // the input was chosen through this device

    std::string m_serverName;
    std::string m_defaultSink;
    std::string m_defaultSource;
    // Keyed by the server's index, which is what removal events carry; lookups by name go through
    // SinkNamed and SourceNamed.
    std::map<uint32_t, SinkState> m_sinks;
    std::map<uint32_t, SourceState> m_sources;
    // Set when something the topology is built from has changed; Topology rebuilds on its next
    // call.
    bool m_dirty = true;
    ServerTopology m_topology;
    // Timers and write callbacks hold pointers to these entries. Map nodes keep their address when
    // others are added, and entries go only in Forget, after the timers and requests that point at
    // them.
    std::map<std::string, VolumeWrite> m_writes;  // by "sink:" / "source:" + name
    // Requests whose callbacks point at this device or its writes: cancelled
    // when those go, or an answer would arrive at freed memory.
    std::vector<pa_operation*> m_operations;
};

// ---- connection -----------------------------------------------------------

MMRESULT PulseMixerDevice::Connect()
{
    m_server = ServerConnection::Shared();
    m_loop = m_server->Loop();
    // With m_loop still null, the destructor returns at once and touches nothing on the server
    // connection.
    if (!m_loop) return MMSYSERR_BADDEVICEID;
    LoopLock lock(m_loop);
    // Registered before the first load, so a change that arrives while the lists are being read is
    // already followed up.
    m_events = m_server->AddEventHandler([this](pa_subscription_event_type_t type, uint32_t index) {
        OnEvent(type, index);
    });
    return Live(ServerConnection::Retry::Now) ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
}

PulseMixerDevice::~PulseMixerDevice()
{
    if (!m_loop) return;
    LoopLock lock(m_loop);
    m_server->RemoveEventHandler(m_events);
    // Cleared before the wait below, during which answers from the server can still run the info
    // callbacks.
    m_loaded = false;  // no more notices
    // Only writes made on the connection that is still current can be finished; after a reconnect
    // their context is gone.
    if (m_generation != 0 && m_server->Ready() && m_generation == m_server->Generation()) {
        // The user's last volume must not be lost to the throttle.
        for (auto& [key, write] : m_writes)
            if (write.pending) Send(write);
        // OnWriteDone signals the loop, which wakes this wait to count again. Losing the server
        // ends it too, as no answers would come then.
        m_server->WaitUntil([this] {
            return !m_server->Ready() || std::all_of(m_writes.begin(), m_writes.end(), [](const auto& entry) {
                return entry.second.inFlight == 0;
            });
        });
    }
    Forget();  // every input this mixer opened is closed here
    // The choice lasts as long as the mixer it was made on; the next one
    // makes it again (or follows the default input).
    if (m_chose) m_server->SetCaptureInput({});
}

// The generation tells whether the cache was read on the context in use now. If the server went
// away and came back, Ready() holds again but the numbers differ, so the old state is forgotten
// and read anew. Since this can wait and replace the whole cache, callers take references into the
// topology or the cache only after it.
bool PulseMixerDevice::Live(ServerConnection::Retry retry)
{
    if (m_generation != 0 && m_server->Ready() && m_generation == m_server->Generation()) return true;
    if (m_generation != 0) Forget();
    return m_server->Ensure(retry) && Load();
}

bool PulseMixerDevice::Load()
{
    m_context = m_server->Context();
    m_peaks = std::make_unique<PeakMeters>(m_context, m_server->Api());
    // Meters are made anew for each connection, so the wanted state is carried over from
    // m_metering.
    m_peaks->SetActive(m_metering);
    // Set before the requests go out, because OnEvent ignores events while the generation is 0 or
    // differs.
    m_generation = m_server->Generation();
    // The three answers fill the cache through the same callbacks that later updates use; m_loaded
    // is still false, so they send no notices.
    const bool loaded = m_server->WaitForOperations({pa_context_get_server_info(m_context, &OnServerInfo, this),
                                                     pa_context_get_sink_info_list(m_context, &OnSinkInfo, this),
                                                     pa_context_get_source_info_list(m_context, &OnSourceInfo, this)});
    // A partly filled cache is dropped, and with the generation back at 0 the next call starts
    // over.
    if (!loaded || !m_server->Ready()) {
        Forget();
        return false;
    }
    m_loaded = true;
    // exchange returns the old value: false on the first load, when nobody has seen earlier
    // values, and true on later ones.
    if (std::exchange(m_everLoaded, true)) {
        // A new server: the controls show what it holds.
        const ServerTopology& topology = Topology();
        for (const auto& [id, target] : topology.targets)
            if (target.role == ControlRole::OutputVolume || target.role == ControlRole::InputVolume) Notify(id);
        Notify(topology.selectorId);
    }
    return true;
}

// What was read on a lost connection goes; so do the streams and writes made on it.
void PulseMixerDevice::Forget()
{
    for (pa_operation* operation : m_operations) {
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    m_operations.clear();
    for (auto& [key, write] : m_writes)
        if (write.timer) m_server->Api()->time_free(write.timer);
    m_writes.clear();
    m_peaks.reset();
    m_loaded = false;
    // 0 makes Live load again and OnEvent ignore events until then.
    m_generation = 0;
    m_context = nullptr;
    m_serverName.clear();
    m_defaultSink.clear();
    m_defaultSource.clear();
    m_sinks.clear();
    m_sources.clear();
    m_dirty = true;
}

// Takes over the caller's reference to the operation. Each call first releases the requests that
// are no longer running, so the list does not grow with the number of events. Null is accepted: it
// stands for a failed request or an event that needed none, and then only the tidying happens.
void PulseMixerDevice::Track(pa_operation* operation)
{
    std::erase_if(m_operations, [](pa_operation* o) {
        if (pa_operation_get_state(o) == PA_OPERATION_RUNNING) return false;
        pa_operation_unref(o);
        return true;
    });
    if (operation) m_operations.push_back(operation);
}

// ---- the cache ------------------------------------------------------------

void PulseMixerDevice::OnServerInfo(pa_context*, const pa_server_info* info, void* userdata)
{
    auto& self = *static_cast<PulseMixerDevice*>(userdata);
    // A null answer means the request failed; what was known stays.
    if (!info) return;
    self.m_serverName = info->server_name ? info->server_name : "";
    const std::string sink = info->default_sink_name ? info->default_sink_name : "";
    const std::string source = info->default_source_name ? info->default_source_name : "";
    const bool sinkChanged = sink != self.m_defaultSink;
    const bool sourceChanged = source != self.m_defaultSource;
    self.m_defaultSink = sink;
    self.m_defaultSource = source;
    // The output line belongs to the default sink, so a new default means a new topology and a
    // volume control that shows another device.
    if (sinkChanged) {
        self.m_dirty = true;
        self.Notify(self.Topology().outputVolumeId);
    }
    if (sourceChanged) self.Notify(self.Topology().selectorId);
}

void PulseMixerDevice::OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata)
{
    auto& self = *static_cast<PulseMixerDevice*>(userdata);
    // A list ends with an extra call that has eol set and no entry; a failed request is reported
    // through eol as well.
    if (eol || !info) return;
    SinkState state;
    state.info.name = info->name ? info->name : "";
    state.info.description = info->description ? info->description : "";
    state.info.monitorSource = info->monitor_source_name ? info->monitor_source_name : "";
    state.info.channels = info->volume.channels;
    state.volume = info->volume;

    auto it = self.m_sinks.find(info->index);
    const bool known = it != self.m_sinks.end();
    // Only an entry seen before can have changed its volume; a new one is covered by the rebuild
    // below.
    const bool volumeChanged = known && !pa_cvolume_equal(&it->second.volume, &state.volume);
    if (!known || it->second.info.name != state.info.name || it->second.info.monitorSource != state.info.monitorSource ||
        it->second.info.channels != state.info.channels)
        self.m_dirty = true;
    // Stored before any notice, so that a receiver who reads the control sees the new volume.
    self.m_sinks[info->index] = state;
    if (!volumeChanged) return;
    // The guard is lifted before the notice; otherwise the read that follows could still return
    // our own old value.
    self.NoticeServerVolume("sink:" + state.info.name, state.volume);
    // Only the default sink has an output volume control, so changes on other sinks stay in the
    // cache.
    if (state.info.name == self.m_defaultSink) self.Notify(self.Topology().outputVolumeId);
}

void PulseMixerDevice::OnSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata)
{
    auto& self = *static_cast<PulseMixerDevice*>(userdata);
    if (eol || !info) return;
    SourceState state;
    state.info.name = info->name ? info->name : "";
    state.info.description = info->description ? info->description : "";
    if (const char* value = pa_proplist_gets(info->proplist, PA_PROP_DEVICE_FORM_FACTOR)) state.info.formFactor = value;
    if (const char* value = pa_proplist_gets(info->proplist, PA_PROP_DEVICE_CLASS)) state.info.deviceClass = value;
    // A source that records what a sink plays names that sink here; a real input carries
    // PA_INVALID_INDEX.
    state.info.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
    for (uint32_t i = 0; i < info->n_ports; ++i) {
        const pa_source_port_info* port = info->ports[i];
        state.info.ports.push_back({port->name ? port->name : "", port->description ? port->description : "",
                                    static_cast<int>(port->type)});
    }
    if (info->active_port && info->active_port->name) state.info.activePort = info->active_port->name;
    state.info.channels = info->volume.channels;
    state.volume = info->volume;

    auto it = self.m_sources.find(info->index);
    const bool known = it != self.m_sources.end();
    const bool volumeChanged = known && !pa_cvolume_equal(&it->second.volume, &state.volume);
    bool selectionChanged = !known;
    if (known) {
        const ServerSource& old = it->second.info;
        // Compares what shapes the lines and items. The sizes are checked before std::equal
        // because it reads as many ports from the new list as the old one has.
        const bool sameShape = old.name == state.info.name && old.description == state.info.description &&
                               old.formFactor == state.info.formFactor && old.isMonitor == state.info.isMonitor &&
                               old.channels == state.info.channels && old.ports.size() == state.info.ports.size() &&
                               std::equal(old.ports.begin(), old.ports.end(), state.info.ports.begin(),
                                          [](const ServerPort& a, const ServerPort& b) {
                                              return a.name == b.name && a.description == b.description &&
                                                     a.type == b.type;
                                          });
        if (!sameShape) self.m_dirty = true;
        // Switching the active port can move the selector's mark but changes no line, so it causes
        // a notice without a rebuild.
        selectionChanged = !sameShape || old.activePort != state.info.activePort;
    } else {
        self.m_dirty = true;
    }
    self.m_sources[info->index] = state;
    if (volumeChanged) {
        self.NoticeServerVolume("source:" + state.info.name, state.volume);
        self.NotifyInputVolume(state.info.name);
    }
    // Monitor sources are not offered as inputs, so their coming and going does not concern the
    // selector.
    if (selectionChanged && !state.info.isMonitor) self.Notify(self.Topology().selectorId);
}

void PulseMixerDevice::OnEvent(pa_subscription_event_type_t type, uint32_t index)
{
    // Events of a context whose state was not read (yet) are no news.
    if (m_generation == 0 || m_generation != m_server->Generation()) return;
    auto& self = *this;
    pa_context* context = m_context;
    // The type packs two values: which kind of object it concerns, and whether it is new, changed
    // or removed.
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    pa_operation* operation = nullptr;
    switch (facility) {
    case PA_SUBSCRIPTION_EVENT_SERVER:
        operation = pa_context_get_server_info(context, &OnServerInfo, &self);
        break;
    case PA_SUBSCRIPTION_EVENT_SINK:
        // A removed sink can no longer be queried, so the cache entry goes right here. New and
        // changed ones are asked for in full, and the cache is updated when OnSinkInfo gets the
        // answer.
        if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
            self.m_sinks.erase(index);
            self.m_dirty = true;
        } else {
            operation = pa_context_get_sink_info_by_index(context, index, &OnSinkInfo, &self);
        }
        break;
    case PA_SUBSCRIPTION_EVENT_SOURCE:
        if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
            auto it = self.m_sources.find(index);
            // Looked up before the erase, since the event itself does not tell a monitor from an
            // input.
            const bool wasInput = it != self.m_sources.end() && !it->second.info.isMonitor;
            if (it != self.m_sources.end()) self.m_sources.erase(it);
            self.m_dirty = true;
            if (wasInput) self.Notify(self.Topology().selectorId);
        } else {
            operation = pa_context_get_source_info_by_index(context, index, &OnSourceInfo, &self);
        }
        break;
    default:
        break;
    }
    Track(operation);
}

// Rebuilds only when asked, so several changes in a row cost one rebuild. The reference points at
// m_topology, whose contents a later rebuild replaces: do not hold on to parts of it across a
// wait, during which events can mark it dirty.
const ServerTopology& PulseMixerDevice::Topology()
{
    if (m_dirty) {
        ServerSnapshot snapshot;
        snapshot.serverName = m_serverName;
        snapshot.defaultSink = m_defaultSink;
        snapshot.defaultSource = m_defaultSource;
        for (const auto& [index, sink] : m_sinks) snapshot.sinks.push_back(sink.info);
        for (const auto& [index, source] : m_sources) snapshot.sources.push_back(source.info);
        m_topology = BuildServerTopology(snapshot);
        m_dirty = false;
    }
    return m_topology;
}

// The receiver is called with the loop's lock held, either on the loop thread or, from Select and
// a reload, on the thread of the mixer call. It must therefore not block.
void PulseMixerDevice::Notify(DWORD controlId)
{
    if (m_loaded && m_notice) m_notice(controlId);
}

void PulseMixerDevice::NotifyInputVolume(const std::string& source)
{
    // The search does not stop at the first match, so several controls on one source are all told.
    for (const auto& [id, target] : Topology().targets)
        if (target.role == ControlRole::InputVolume && target.device == source) Notify(id);
}

// A server volume that is not the echo of our settled last write ends the
// guard at once, so that the change shows.
void PulseMixerDevice::NoticeServerVolume(const std::string& key, const pa_cvolume& volume)
{
    auto it = m_writes.find(key);
    if (it == m_writes.end()) return;
    VolumeWrite& write = it->second;
    // While a write is pending or unanswered, a differing volume may just be an older step of the
    // same drag, so the guard stays. Once settled, it is someone else's change: with 30000 set
    // last and 40000 reported, the guard drops to 0 and the next read shows 40000.
    if (!write.pending && write.inFlight == 0 && ToMixerVolume(pa_cvolume_max(&volume)) != write.desired)
        write.guardUntil = 0;
}

// The pointer leads into the cache and is good only while the lock is held without waiting; null
// when no sink has that name.
const SinkState* PulseMixerDevice::SinkNamed(const std::string& name) const
{
    for (const auto& [index, sink] : m_sinks)
        if (sink.info.name == name) return &sink;
    return nullptr;
}

const SourceState* PulseMixerDevice::SourceNamed(const std::string& name) const
{
    for (const auto& [index, source] : m_sources)
        if (source.info.name == name) return &source;
    return nullptr;
}

// ---- mixer calls ----------------------------------------------------------

MMRESULT PulseMixerDevice::GetDevCaps(MIXERCAPSA& caps)
{
    LoopLock lock(m_loop);
    // Without a server the call fails instead of answering from old data; a later call tries to
    // connect again.
    if (!Live()) return MMSYSERR_NODRIVER;
    Topology().mixer.FillCaps(caps);
    return MMSYSERR_NOERROR;
}

MMRESULT PulseMixerDevice::GetLineInfo(MIXERLINEA& line, DWORD query)
{
    LoopLock lock(m_loop);
    if (!Live()) return MMSYSERR_NODRIVER;
    return Topology().mixer.FillLineInfo(line, query);
}

MMRESULT PulseMixerDevice::GetLineControls(MIXERLINECONTROLSA& request, DWORD query)
{
    LoopLock lock(m_loop);
    if (!Live()) return MMSYSERR_NODRIVER;
    return Topology().mixer.FillLineControls(request, query);
}

// Our own value wins while it waits for the throttle, while the server has not answered, and
// during the guard time after the answer. Otherwise the cached volume of the loudest channel
// counts: left 30000 and right 50000 on the server's scale read as 49999. A device that is not in
// the cache reads as 0.
DWORD PulseMixerDevice::ReadVolume(ControlRole role, const std::string& device)
{
    const std::string key = (role == ControlRole::OutputVolume ? "sink:" : "source:") + device;
    auto write = m_writes.find(key);
    if (write != m_writes.end() &&
        (write->second.pending || write->second.inFlight > 0 || pa_rtclock_now() < write->second.guardUntil))
        return write->second.desired;
    const pa_cvolume* volume = nullptr;
    if (role == ControlRole::OutputVolume) {
        if (const SinkState* sink = SinkNamed(device)) volume = &sink->volume;
    } else if (const SourceState* source = SourceNamed(device)) {
        volume = &source->volume;
    }
    return volume && pa_cvolume_valid(volume) ? ToMixerVolume(pa_cvolume_max(volume)) : 0;
}

MMRESULT PulseMixerDevice::GetControlDetails(MIXERCONTROLDETAILS& details, DWORD query)
{
    LoopLock lock(m_loop);
    if (!Live()) return MMSYSERR_NODRIVER;
    const ServerTopology& topology = Topology();
    const MixerControlDesc* control = nullptr;
    // The check also names the control and comes before any access to paDetails, whose size and
    // item count come from the caller.
    if (MMRESULT result = topology.mixer.CheckDetails(details, query, control); result != MMSYSERR_NOERROR)
        return result;
    // Item texts need no device state, so this is answered before the target is looked up.
    if (query == MIXER_GETCONTROLDETAILSF_LISTTEXT) {
        MixerTopology::FillListText(*control, details);
        return MMSYSERR_NOERROR;
    }
    const ControlTarget& target = topology.targets.at(control->id);
    auto* values = static_cast<DWORD*>(details.paDetails);
    switch (target.role) {
    case ControlRole::OutputVolume:
    case ControlRole::InputVolume:
        values[0] = ReadVolume(target.role, target.device);
        break;
    case ControlRole::OutputPeak:
    case ControlRole::InputPeak:
        values[0] = static_cast<DWORD>(m_peaks->Read(target.device));
        break;
    case ControlRole::InputSelector: {
        // Our own choice; without one, the server's default input.
        const audio::CaptureInput& chosen = m_server->GetCaptureInput();
        const std::string& source = chosen.source.empty() ? m_defaultSource : chosen.source;
        // Null when the chosen input has been unplugged; then no item is marked, rather than some
        // other input.
        const SourceState* current = SourceNamed(source);
        // The chosen port if there is one, else the port the server reports as active, else none.
        const std::string port = !chosen.port.empty() ? chosen.port : current ? current->info.activePort : "";
        for (std::size_t i = 0; i < topology.inputs.size(); ++i) {
            const InputItem& item = topology.inputs[i];
            // An item without a port matches on its source alone. With one source that has the
            // ports "front" and "rear", a choice of "rear" gives 0 for the first item and 1 for
            // the second.
            values[i] = current && item.source == source && (item.port.empty() || item.port == port) ? 1 : 0;
        }
        break;
    }
    }
    return MMSYSERR_NOERROR;
}

MMRESULT PulseMixerDevice::SetControlDetails(const MIXERCONTROLDETAILS& details)
{
    LoopLock lock(m_loop);
    if (!Live()) return MMSYSERR_NODRIVER;
    const ServerTopology& topology = Topology();
    const MixerControlDesc* control = nullptr;
    if (MMRESULT result = topology.mixer.CheckDetails(details, MIXER_GETCONTROLDETAILSF_VALUE, control);
        result != MMSYSERR_NOERROR)
        return result;
    // A copy, so that the target outlasts a rebuild of the topology while the value is being set.
    const ControlTarget target = topology.targets.at(control->id);
    const auto* values = static_cast<const DWORD*>(details.paDetails);
    switch (target.role) {
    case ControlRole::OutputVolume:
    case ControlRole::InputVolume:
        // Refused rather than cut down to 65535, so a wrong value from the caller never becomes
        // full volume.
        if (values[0] > kVolumeMax) return MIXERR_INVALVALUE;
        WriteVolume(target.role == ControlRole::OutputVolume, target.device, values[0]);
        return MMSYSERR_NOERROR;
    case ControlRole::OutputPeak:
    case ControlRole::InputPeak:
        return MMSYSERR_NOTSUPPORTED;
    case ControlRole::InputSelector: {
        // Any nonzero entry counts as set: {0,1,0} chooses item 1, while {1,1,0} and {0,0,0} are
        // both refused and leave the choice as it was.
        std::optional<DWORD> chosen;
        for (DWORD i = 0; i < details.cMultipleItems; ++i) {
            if (!values[i]) continue;
            if (chosen) return MIXERR_INVALVALUE;  // a MUX has exactly one input
            chosen = i;
        }
        if (!chosen) return MIXERR_INVALVALUE;
        return Select(*chosen);
    }
    }
    return MMSYSERR_ERROR;
}

MMRESULT PulseMixerDevice::SetMetering(bool active)
{
    LoopLock lock(m_loop);
    m_metering = active;  // kept for the next connection too
    if (!Live()) return MMSYSERR_NODRIVER;
    m_peaks->SetActive(active);
    return MMSYSERR_NOERROR;
}

// ---- writes ---------------------------------------------------------------

// The choice is Pelorand's own: the capture streams name the input, and
// the server's default input stays what the user set for the desktop.
MMRESULT PulseMixerDevice::Select(DWORD item)
{
    // Copied because the wait below lets the loop thread run, and an event could then lead to a
    // rebuild of the list.
    const InputItem input = Topology().inputs.at(item);
    if (!input.port.empty() &&
        !m_server->WaitForOperations({pa_context_set_source_port_by_name(m_context, input.source.c_str(),
                                                                          input.port.c_str(), nullptr, nullptr)}))
        return MMSYSERR_ERROR;
    // Recorded only after the port request has completed, so a failed request leaves the earlier
    // choice in place.
    m_server->SetCaptureInput({input.source, input.port});
    m_chose = true;
    Notify(Topology().selectorId);
    return MMSYSERR_NOERROR;
}

// Sends at once if the last send is at least 100 ms old, else leaves the value for a timer. After
// a send at 0 ms, values set at 30 and 60 ms arm one timer for 100 ms, and only the second of them
// is sent. The final position of a drag is therefore not lost, just late by one interval at most.
void PulseMixerDevice::WriteVolume(bool isSink, const std::string& name, DWORD value)
{
    VolumeWrite& write = m_writes[(isSink ? "sink:" : "source:") + name];
    write.owner = this;
    write.isSink = isSink;
    write.name = name;
    write.desired = value;
    write.pending = true;
    const pa_usec_t now = pa_rtclock_now();
    if (now >= write.sentAt + kWriteInterval) {
        Send(write);
    } else if (!write.timer) {
        write.timer = pa_context_rttime_new(m_context, write.sentAt + kWriteInterval, &OnWriteTimer, &write);
    }
}

void PulseMixerDevice::Send(VolumeWrite& write)
{
    unsigned channels = 1;
    if (write.isSink) {
        if (const SinkState* sink = SinkNamed(write.name)) channels = sink->volume.channels;
    } else if (const SourceState* source = SourceNamed(write.name)) {
        channels = source->volume.channels;
    }
    pa_cvolume volume;
    // One value stands for every channel.
    pa_cvolume_set(&volume, std::max(1u, channels), ToServerVolume(write.desired));
    pa_operation* operation =
        write.isSink ? pa_context_set_sink_volume_by_name(m_context, write.name.c_str(), &volume, &OnWriteDone, &write)
                     : pa_context_set_source_volume_by_name(m_context, write.name.c_str(), &volume, &OnWriteDone,
                                                            &write);
    write.pending = false;
    write.sentAt = pa_rtclock_now();
    if (operation) {
        // Counted only when a request exists, because only then will OnWriteDone count it down
        // again. Track keeps it so that Forget can cancel it before this entry goes.
        ++write.inFlight;
        Track(operation);
    }
}

void PulseMixerDevice::OnWriteDone(pa_context*, int, void* userdata)
{
    auto& write = *static_cast<VolumeWrite*>(userdata);
    --write.inFlight;
    // Counted from the answer, not from the send: with an answer at 140 ms, reads keep returning
    // our value until 390 ms. Each further answer moves the end on.
    write.guardUntil = pa_rtclock_now() + kEchoGuard;
    // Wakes the destructor, which may be waiting for the last answer.
    write.owner->m_server->Signal();
}

void PulseMixerDevice::OnWriteTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* userdata)
{
    auto& write = *static_cast<VolumeWrite*>(userdata);
    api->time_free(event);
    // Cleared together with the event, so WriteVolume can arm a new timer and Forget does not free
    // this one a second time.
    write.timer = nullptr;
    // Nothing is left to send if the timer ran late and a newer WriteVolume has already sent the
    // value itself.
    if (write.pending) write.owner->Send(write);
}

}  // namespace

// There is a single device, number 0. `device` is set only on success; after a failed Connect the
// half-open object is destroyed here, and its destructor takes the event handler off again.
MMRESULT OpenPulseMixerDevice(UINT deviceId, MixerNotice notice, std::unique_ptr<IMixerDevice>& device)
{
    if (deviceId != 0) return MMSYSERR_BADDEVICEID;
    auto pulse = std::make_unique<PulseMixerDevice>(std::move(notice));
    const MMRESULT result = pulse->Connect();
    if (result != MMSYSERR_NOERROR) return result;
    device = std::move(pulse);
    return MMSYSERR_NOERROR;
}
