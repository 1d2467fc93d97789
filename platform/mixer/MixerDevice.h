#pragma once
// What stands behind an open mixer handle. The mixer functions check the
// records' shape (sizes, pointers, flags) and hand well-formed requests to
// the device of the handle; the device answers from its own lines and
// controls (see MixerTopology.h for the shared record filling).

#include "platform/mixer/MixerApi.h"

#include <functional>
#include <memory>

class IMixerDevice {
public:
    virtual ~IMixerDevice() = default;
    virtual MMRESULT GetDevCaps(MIXERCAPSA& caps) = 0;
    // query: one of MIXER_GETLINEINFOF_*.
    virtual MMRESULT GetLineInfo(MIXERLINEA& line, DWORD query) = 0;
    // query: one of MIXER_GETLINECONTROLSF_*; pamxctrl holds cControls records.
    virtual MMRESULT GetLineControls(MIXERLINECONTROLSA& request, DWORD query) = 0;
    // query: one of MIXER_GETCONTROLDETAILSF_*; paDetails is not null.
    virtual MMRESULT GetControlDetails(MIXERCONTROLDETAILS& details, DWORD query) = 0;
    virtual MMRESULT SetControlDetails(const MIXERCONTROLDETAILS& details) = 0;
    virtual MMRESULT SetMetering(bool active) = 0;
};

// Called by a device, on its own thread, with the id of a control whose value
// changed.
using MixerNotice = std::function<void(DWORD controlId)>;

// Makes the device for mixerOpen(deviceId): MMSYSERR_NOERROR and `device`,
// or an error (MMSYSERR_BADDEVICEID for no such device).
using MixerDeviceFactory =
    std::function<MMRESULT(UINT deviceId, MixerNotice notice, std::unique_ptr<IMixerDevice>& device)>;

// The factory that later mixerOpen calls use; an empty one stands for the
// sound server. Handles already open keep their devices. Returns the factory
// used before.
MixerDeviceFactory MixerSetDeviceFactory(MixerDeviceFactory factory);

// Installs a factory for one scope (tests), then restores the one before.
class ScopedMixerDeviceFactory {
public:
    explicit ScopedMixerDeviceFactory(MixerDeviceFactory factory)
        : m_previous(MixerSetDeviceFactory(std::move(factory))) {}
    ~ScopedMixerDeviceFactory() { MixerSetDeviceFactory(std::move(m_previous)); }
    ScopedMixerDeviceFactory(const ScopedMixerDeviceFactory&) = delete;
    ScopedMixerDeviceFactory& operator=(const ScopedMixerDeviceFactory&) = delete;

private:
    MixerDeviceFactory m_previous;
};
