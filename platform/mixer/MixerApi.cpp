// Handles, record checks and the hand-off to the device behind each handle.
#include "platform/mixer/MixerApi.h"

#include "platform/mixer/MixerDevice.h"
#include "platform/mixer/PulseMixerDevice.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Lets notices through until the handle is closed. Close waits for a notice
// being delivered, so none reaches the receiver after mixerClose.
class NoticeGate {
public:
    // A null receiver is valid: Deliver then drops each notice, which is how a mixer opened with
    // CALLBACK_NULL works.
    explicit NoticeGate(IMixerChangeReceiver* receiver) : m_receiver(receiver) {}
    // Holds the mutex for the whole callback, which is what makes Close wait. For the same reason
    // a receiver must not call mixerClose from inside the notice: the thread would try to lock a
    // mutex it already holds.
    void Deliver(HMIXER mixer, DWORD controlId)
    {
        std::lock_guard lock(m_mutex);
        if (m_receiver) m_receiver->OnMixerControlChange(mixer, controlId);
    }
    void Close()
    {
        std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
    }

private:
    std::mutex m_mutex;
    IMixerChangeReceiver* m_receiver;
};

// The registry's entry for one open handle. The gate is kept beside the device so that mixerClose
// can silence notices before it lets go of the device.
struct OpenMixer {
    std::shared_ptr<IMixerDevice> device;
    std::shared_ptr<NoticeGate> gate;
};

// Handle values are never reused, so a stale handle is refused.
constexpr UINT_PTR kFirstHandle = 0x4D580001;

// State shared by all mixer functions. The mutex guards every other member and is held only for
// short lookups and updates, not while a device or factory runs.
struct Registry {
    std::mutex mutex;
    std::map<UINT_PTR, OpenMixer> open;
    // Advances on each open attempt that passes the argument checks, even if the device then fails
    // to open, so values may be skipped.
    UINT_PTR next = kFirstHandle;
    MixerDeviceFactory factory;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Returns a copy, so the caller runs the factory without the registry lock. With no factory
// installed, the sound server's is used.
MixerDeviceFactory CurrentFactory()
{
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.factory ? registry.factory : MixerDeviceFactory(&OpenPulseMixerDevice);
}

// Returns shared ownership: a device found here stays alive until the caller's operation ends,
// even if another thread closes the handle meanwhile. Null means the handle is not open.
std::shared_ptr<IMixerDevice> DeviceOf(UINT_PTR handle)
{
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.open.find(handle);
    return it == registry.open.end() ? nullptr : it->second.device;
}

// A handle given as HMIXEROBJ, with the object flags of fdw.
std::shared_ptr<IMixerDevice> DeviceOfObject(HMIXEROBJ object, DWORD fdw, MMRESULT& result)
{
    // The top four bits say what kind of object is meant and the low bits carry the query. For
    // example, 0x80000001 splits into MIXER_OBJECTF_HMIXER and query 1.
    const DWORD objectFlags = fdw & 0xF0000000;
    if (objectFlags != MIXER_OBJECTF_MIXER && objectFlags != MIXER_OBJECTF_HMIXER) {
        result = MMSYSERR_INVALFLAG;
        return nullptr;
    }
    auto device = DeviceOf(reinterpret_cast<UINT_PTR>(object));
    result = device ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
    return device;
}

// A control without items still has one entry per channel: 2 channels with 0 items give 2 entries,
// 1 channel with 3 items gives 3.
std::size_t DetailEntries(const MIXERCONTROLDETAILS& details)
{
    return std::size_t{details.cChannels} * (details.cMultipleItems ? details.cMultipleItems : 1);
}

MMRESULT CheckDetailsShape(const MIXERCONTROLDETAILS* details)
{
    if (!details || details->cbStruct != sizeof(MIXERCONTROLDETAILS) || !details->paDetails ||
        details->cbDetails == 0 || details->cChannels == 0)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

}  // namespace

MixerDeviceFactory MixerSetDeviceFactory(MixerDeviceFactory factory)
{
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // After the swap the parameter holds the factory used before, which is what the caller gets
    // back to restore later.
    std::swap(registry.factory, factory);
    return factory;
}

MMRESULT mixerOpen(HMIXER* phmx, UINT uMxId, IMixerChangeReceiver* receiver, DWORD fdwOpen)
{
    if (!phmx) return MMSYSERR_INVALPARAM;
    *phmx = nullptr;
    if (fdwOpen != CALLBACK_NULL && fdwOpen != CALLBACK_RECEIVER) return MMSYSERR_INVALFLAG;

    auto& registry = TheRegistry();
    UINT_PTR handle;
    {
        std::lock_guard lock(registry.mutex);
        // The number is taken before the device exists because the notice callback must already
        // carry the handle. The lock is released again before CurrentFactory, which takes the same
        // mutex.
        handle = registry.next++;
    }
    auto gate = std::make_shared<NoticeGate>(fdwOpen == CALLBACK_RECEIVER ? receiver : nullptr);
    const HMIXER hmx = reinterpret_cast<HMIXER>(handle);
    // The callback shares ownership of the gate, so a device that outlives mixerClose for a moment
    // still calls into a valid, closed gate.
    MixerNotice notice = [gate, hmx](DWORD controlId) { gate->Deliver(hmx, controlId); };

    std::unique_ptr<IMixerDevice> device;
    const MMRESULT result = CurrentFactory()(uMxId, std::move(notice), device);
    if (result != MMSYSERR_NOERROR) return result;
    // A factory that reports success without delivering a device counts as a failed open; *phmx
    // stays null.
    if (!device) return MMSYSERR_ERROR;
    {
        std::lock_guard lock(registry.mutex);
        registry.open[handle] = OpenMixer{std::shared_ptr<IMixerDevice>(std::move(device)), gate};
    }
    *phmx = hmx;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER hmx)
{
    OpenMixer closing;
    {
        auto& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        auto it = registry.open.find(reinterpret_cast<UINT_PTR>(hmx));
        if (it == registry.open.end()) return MMSYSERR_INVALHANDLE;
        // The entry leaves the registry under the lock, so of two threads closing the same handle
        // one gets MMSYSERR_INVALHANDLE. The rest runs unlocked, so a slow shutdown does not hold
        // up other handles.
        closing = std::move(it->second);
        registry.open.erase(it);
    }
    // Comes before the device is released, so notices raised during its shutdown are dropped.
    closing.gate->Close();
    closing.device.reset();  // the device shuts down here unless a call is still running on it
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetDevCapsA(UINT_PTR uMxId, MIXERCAPSA* pmxcaps, UINT cbmxcaps)
{
    if (!pmxcaps || cbmxcaps == 0) return MMSYSERR_INVALPARAM;
    MIXERCAPSA caps{};
    MMRESULT result;
    // Open handles are looked up first. A value that is not open but lies at or above kFirstHandle
    // is taken for a stale handle, and smaller ones are device indexes.
    if (auto device = DeviceOf(uMxId)) {
        result = device->GetDevCaps(caps);
    } else if (uMxId >= kFirstHandle) {
        return MMSYSERR_INVALHANDLE;
    } else {
        std::unique_ptr<IMixerDevice> transient;
        // A device index needs no open handle: a device is made just for this query, with a
        // callback that ignores notices, and is destroyed on leaving this block.
        result = CurrentFactory()(static_cast<UINT>(uMxId), [](DWORD) {}, transient);
        if (result == MMSYSERR_NOERROR) result = transient ? transient->GetDevCaps(caps) : MMSYSERR_ERROR;
    }
    // A short buffer gets only the leading members: with cbmxcaps 8, the caller receives wMid,
    // wPid and vDriverVersion.
    if (result == MMSYSERR_NOERROR) std::memcpy(pmxcaps, &caps, std::min<std::size_t>(cbmxcaps, sizeof caps));
    return result;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ hmxobj, MIXERLINEA* pmxl, DWORD fdwInfo)
{
    MMRESULT result;
    auto device = DeviceOfObject(hmxobj, fdwInfo, result);
    if (!device) return result;
    if (!pmxl || pmxl->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
    const DWORD query = fdwInfo & MIXER_GETLINEINFOF_QUERYMASK;
    if ((fdwInfo & ~(MIXER_GETLINEINFOF_QUERYMASK | 0xF0000000)) != 0 || query > MIXER_GETLINEINFOF_TARGETTYPE)
        return MMSYSERR_INVALFLAG;
    // The device works on a copy, so the caller's record stays as it was when the query fails.
    MIXERLINEA line = *pmxl;
    line.cbStruct = sizeof line;
    result = device->GetLineInfo(line, query);
    if (result == MMSYSERR_NOERROR) {
        // Gives back the caller's own size, which may be larger than the sizeof passed to the
        // device.
        line.cbStruct = pmxl->cbStruct;
        *pmxl = line;
    }
    return result;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ hmxobj, MIXERLINECONTROLSA* pmxlc, DWORD fdwControls)
{
    MMRESULT result;
    auto device = DeviceOfObject(hmxobj, fdwControls, result);
    if (!device) return result;
    if (!pmxlc || pmxlc->cbStruct != sizeof(MIXERLINECONTROLSA) || !pmxlc->pamxctrl ||
        pmxlc->cbmxctrl < sizeof(MIXERCONTROLA) || pmxlc->cControls == 0)
        return MMSYSERR_INVALPARAM;
    const DWORD query = fdwControls & MIXER_GETLINECONTROLSF_QUERYMASK;
    if ((fdwControls & ~(MIXER_GETLINECONTROLSF_QUERYMASK | 0xF0000000)) != 0 ||
        query > MIXER_GETLINECONTROLSF_ONEBYTYPE)
        return MMSYSERR_INVALFLAG;
    return device->GetLineControls(*pmxlc, query);
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails)
{
    MMRESULT result;
    auto device = DeviceOfObject(hmxobj, fdwDetails, result);
    if (!device) return result;
    if ((result = CheckDetailsShape(pmxcd)) != MMSYSERR_NOERROR) return result;
    const DWORD query = fdwDetails & MIXER_GETCONTROLDETAILSF_QUERYMASK;
    if ((fdwDetails & ~(MIXER_GETCONTROLDETAILSF_QUERYMASK | 0xF0000000)) != 0 ||
        query > MIXER_GETCONTROLDETAILSF_LISTTEXT)
        return MMSYSERR_INVALFLAG;
    // The device fills a buffer of our own, so the caller's is written only
    // on success.
    std::vector<unsigned char> buffer(DetailEntries(*pmxcd) * pmxcd->cbDetails);
    // Same request, but with paDetails pointing at the private buffer; the caller's record itself
    // is not changed.
    MIXERCONTROLDETAILS details = *pmxcd;
    details.paDetails = buffer.data();
    result = device->GetControlDetails(details, query);
    if (result == MMSYSERR_NOERROR) std::memcpy(pmxcd->paDetails, buffer.data(), buffer.size());
    return result;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, const MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails)
{
    MMRESULT result;
    auto device = DeviceOfObject(hmxobj, fdwDetails, result);
    if (!device) return result;
    if ((result = CheckDetailsShape(pmxcd)) != MMSYSERR_NOERROR) return result;
    // Without the object flags nothing may remain, since MIXER_SETCONTROLDETAILSF_VALUE is 0.
    if ((fdwDetails & ~0xF0000000) != MIXER_SETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
    return device->SetControlDetails(*pmxcd);
}

MMRESULT mixerSetMetering(HMIXER hmx, BOOL active)
{
    auto device = DeviceOf(reinterpret_cast<UINT_PTR>(hmx));
    if (!device) return MMSYSERR_INVALHANDLE;
    // Any nonzero BOOL turns metering on, not just TRUE.
    return device->SetMetering(active != FALSE);
}
