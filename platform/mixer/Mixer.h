#pragma once
// CMixer: one open mixer device and the few lookups the program makes on it.
//
// Every operation but the constructor, the destructor and Share returns TRUE
// exactly when the last mixer call it made succeeded, and FALSE without any
// call when the object holds no handle. Out-records are written only on
// success, except that GetDestinationLine and GetSourceLine zero theirs first.
//
// Typical use (the view):
//   m_mixer.Open(0, receiver);                       // receiver may be NULL
//   MIXERLINEA in;  m_mixer.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &in);
//   MIXERLINEA mic; m_mixer.GetSourceLine(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, &mic, in.dwDestination);
//   MIXERCONTROLA volume; m_mixer.GetLineControl(mic.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, &volume);
//   DWORD value; m_mixer.GetControlValue(volume.dwControlID, &value);
//   m_mixer.SetControlValue(volume.dwControlID, value);     // 0..65535
//   MIXERCONTROLA selector; m_mixer.FindInputSelector(in.dwLineID, &selector);
//   std::vector<MIXERCONTROLDETAILS_LISTTEXTA> items(selector.cMultipleItems);
//   m_mixer.GetListText(selector.dwControlID, items.data(), selector.cMultipleItems);
//   m_mixer.SelectInput(selector, index);                   // items[i].dwParam1 is a line id
//   m_mixer.SetMetering(TRUE);   // window active or recording; FALSE otherwise
// Peak meters (MIXERCONTROL_CONTROLTYPE_PEAKMETER) read as signed values up
// to Bounds.lMaximum, and only while metering is on (0 otherwise).
// Change notices reach the receiver on the sound thread: post them on.

#include <cstdint>

#include "platform/mixer/MixerApi.h"

// What a user of CMixer hears of its control changes, in plain types: the
// control's id, on the sound thread.
class IMixerControlListener {
public:
    virtual void OnMixerControlChanged(std::uint32_t controlId) = 0;

protected:
    ~IMixerControlListener() = default;
};

class CMixer {
public:
    CMixer();
    virtual ~CMixer();
    CMixer(const CMixer&) = delete;
    CMixer& operator=(const CMixer&) = delete;

    // Uses the owner's handle without ever closing it; the owner must outlive
    // this object.
    CMixer& Share(const CMixer& owner);

    // Closes the handle held, then opens device `device`. With a receiver,
    // every control change is reported to it.
    BOOL Open(UINT device, IMixerChangeReceiver* receiver);
    // The same with every control change reported to `listener`.
    bool Open(unsigned device, IMixerControlListener& listener);

    // By component type (the destination with the highest index wins), or
    // with type 0 the destination at `destination`.
    BOOL GetDestinationLine(DWORD componentType, MIXERLINEA* line, DWORD destination = 0xFFFFFFFF);
    BOOL GetLineInfoByID(DWORD lineId, MIXERLINEA* line);
    // The source of a type on destination `destination` (the highest index wins).
    BOOL GetSourceLine(DWORD componentType, MIXERLINEA* line, DWORD destination);
    BOOL GetLineControl(DWORD lineId, DWORD controlType, MIXERCONTROLA* control);
    BOOL GetSourceLineControl(DWORD destinationType, DWORD sourceType, DWORD controlType, MIXERCONTROLA* control);

    BOOL GetControlValue(DWORD controlId, DWORD* value);
    BOOL GetListText(DWORD controlId, MIXERCONTROLDETAILS_LISTTEXTA* items, DWORD count);
    BOOL GetItemValues(DWORD controlId, DWORD* values, DWORD count);
    BOOL SetControlValue(DWORD controlId, DWORD value);
    BOOL SetItemValues(DWORD controlId, const DWORD* values, DWORD count);

    // The input selector of a recording destination: MUX, single-select,
    // multiple-select or mixer, the first found.
    BOOL FindInputSelector(DWORD lineId, MIXERCONTROLA* control);
    // Selects item `item`: the only one for MUX and single-select, in
    // addition to those already selected for multiple-select and mixer.
    BOOL SelectInput(const MIXERCONTROLA& selector, DWORD item);

    // Turns the peak meters on or off (see mixerSetMetering).
    BOOL SetMetering(BOOL active);

    BOOL IsOpen() const { return m_hMixer != nullptr; }

protected:
    MMRESULT m_nLastError = MMSYSERR_NOERROR;
    HMIXER m_hMixer = nullptr;
    BOOL m_bShared = FALSE;

private:
    // Hands the mixer layer's notices on to a listener.
    struct ListenerAdapter : IMixerChangeReceiver {
        IMixerControlListener* listener = nullptr;
        void OnMixerControlChange(HMIXER, DWORD controlId) override { listener->OnMixerControlChanged(controlId); }
    };

    HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(m_hMixer); }
    BOOL ReadLine(MIXERLINEA& line, DWORD query);

    ListenerAdapter m_adapter;
};
