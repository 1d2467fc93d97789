/*
 * Wraps one mixer handle and finds lines and controls on it by type, then reads or writes control
 * values. Lookups run downward: a destination line gives its index, a source on it gives a line
 * id, the line id gives a control, and the control id addresses the values. A device has to be
 * opened, or a handle borrowed through Share, before any of this works. Mixer calls made after
 * opening leave their result in m_nLastError, while early exits for a missing handle leave the
 * earlier result there.
 */
#include "platform/mixer/Mixer.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

// A request for the details of `items` entries of a control (0: its single
// value), each `itemSize` bytes, in `buffer`; one channel.
MIXERCONTROLDETAILS DetailsRequest(DWORD controlId, DWORD items, DWORD itemSize, void* buffer)
{
    // cbDetails is the size of one entry, not of the whole buffer. The record only points at
    // `buffer`, so the buffer has to live until the mixer call returns.
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = controlId;
    details.cChannels = 1;
    details.cMultipleItems = items;
    details.cbDetails = itemSize;
    details.paDetails = buffer;
    return details;
}

}  // namespace

CMixer::CMixer() = default;

CMixer::~CMixer()
{
    // Runs before m_adapter is destroyed, and no notice follows mixerClose, so a handle opened
    // with the adapter cannot call into a dead one.
    if (m_hMixer && !m_bShared) mixerClose(m_hMixer);
}

// Copies the handle as it is at this moment, so the owner has to be open already.
CMixer& CMixer::Share(const CMixer& owner)
{
    m_hMixer = owner.m_hMixer;
    m_bShared = TRUE;
    return *this;
}

bool CMixer::Open(unsigned device, IMixerControlListener& listener)
{
    // Set before opening, because notices may arrive on the sound thread as soon as the device is
    // open.
    m_adapter.listener = &listener;
    return Open(device, &m_adapter) != FALSE;
}

BOOL CMixer::Open(UINT device, IMixerChangeReceiver* receiver)
{
    if (m_hMixer) {
        // A borrowed handle is the owner's to close; this object only lets go of it.
        if (!m_bShared) m_nLastError = mixerClose(m_hMixer);
        // Cleared before the new attempt, so a failed open leaves the object without a handle
        // instead of with a closed one.
        m_hMixer = nullptr;
        m_bShared = FALSE;
    }
    HMIXER handle = nullptr;
    m_nLastError = mixerOpen(&handle, device, receiver, receiver ? CALLBACK_RECEIVER : CALLBACK_NULL);
    if (m_nLastError != MMSYSERR_NOERROR) return FALSE;
    m_hMixer = handle;
    return TRUE;
}

// The caller sets cbStruct and the members the query selects by. Callers pass a local record and
// copy it out on success, which keeps partial results from reaching the user.
BOOL CMixer::ReadLine(MIXERLINEA& line, DWORD query)
{
    m_nLastError = mixerGetLineInfoA(Object(), &line, query);
    return m_nLastError == MMSYSERR_NOERROR;
}

BOOL CMixer::GetDestinationLine(DWORD componentType, MIXERLINEA* line, DWORD destination)
{
    std::memset(line, 0, sizeof *line);
    if (!m_hMixer) return FALSE;
    MIXERCAPSA caps{};
    // The handle stands in for a device index here; cDestinations bounds both the search and the
    // direct index below.
    m_nLastError = mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(m_hMixer), &caps, sizeof caps);
    if (m_nLastError != MMSYSERR_NOERROR) return FALSE;

    if (componentType != 0) {
        // Tests before decrementing, so the unsigned index never wraps inside the body: with 2
        // destinations it takes 1, then 0, and with none the loop is skipped.
        for (DWORD index = caps.cDestinations; index-- > 0;) {
            MIXERLINEA candidate{};
            candidate.cbStruct = sizeof candidate;
            candidate.dwDestination = index;
            if (!ReadLine(candidate, MIXER_GETLINEINFOF_DESTINATION)) continue;
            if (candidate.dwComponentType == componentType) {
                *line = candidate;
                return TRUE;
            }
        }
        return FALSE;
    }

    if (destination >= caps.cDestinations) return FALSE;
    MIXERLINEA found{};
    found.cbStruct = sizeof found;
    found.dwDestination = destination;
    if (!ReadLine(found, MIXER_GETLINEINFOF_DESTINATION)) return FALSE;
    *line = found;
    return TRUE;
}

// Unlike the searches by type, this leaves *line untouched on failure.
BOOL CMixer::GetLineInfoByID(DWORD lineId, MIXERLINEA* line)
{
    if (!m_hMixer) return FALSE;
    MIXERLINEA found{};
    found.cbStruct = sizeof found;
    found.dwLineID = lineId;
    if (!ReadLine(found, MIXER_GETLINEINFOF_LINEID)) return FALSE;
    *line = found;
    return TRUE;
}

BOOL CMixer::GetSourceLine(DWORD componentType, MIXERLINEA* line, DWORD destination)
{
    std::memset(line, 0, sizeof *line);
    if (!m_hMixer) return FALSE;
    MIXERLINEA record{};
    record.cbStruct = sizeof record;
    record.dwDestination = destination;
    if (!ReadLine(record, MIXER_GETLINEINFOF_DESTINATION)) return FALSE;
    if (componentType == 0) return FALSE;

    // The same record walks the sources; its dwDestination stays set.
    for (DWORD index = record.cConnections; index-- > 0;) {
        // The loop's start was taken from the destination's cConnections before the first source
        // query overwrites the record.
        record.dwSource = index;
        if (!ReadLine(record, MIXER_GETLINEINFOF_SOURCE)) return FALSE;
        if (record.dwComponentType == componentType) {
            *line = record;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CMixer::GetLineControl(DWORD lineId, DWORD controlType, MIXERCONTROLA* control)
{
    if (!m_hMixer) return FALSE;
    MIXERCONTROLA found{};
    found.cbStruct = sizeof found;
    MIXERLINECONTROLSA request{};
    request.cbStruct = sizeof request;
    request.dwLineID = lineId;
    request.dwControlType = controlType;
    request.cControls = 1;
    request.cbmxctrl = sizeof found;
    request.pamxctrl = &found;
    m_nLastError = mixerGetLineControlsA(Object(), &request, MIXER_GETLINECONTROLSF_ONEBYTYPE);
    if (m_nLastError != MMSYSERR_NOERROR) return FALSE;
    *control = found;
    return TRUE;
}

BOOL CMixer::GetSourceLineControl(DWORD destinationType, DWORD sourceType, DWORD controlType, MIXERCONTROLA* control)
{
    MIXERLINEA destination;
    // The index 0xFFFFFFFF makes a destinationType of 0 fail, since that type selects by index and
    // no such destination exists.
    if (!GetDestinationLine(destinationType, &destination, 0xFFFFFFFF)) return FALSE;
    MIXERLINEA source;
    if (!GetSourceLine(sourceType, &source, destination.dwDestination)) return FALSE;
    return GetLineControl(source.dwLineID, controlType, control);
}

BOOL CMixer::GetControlValue(DWORD controlId, DWORD* value)
{
    if (!m_hMixer) return FALSE;
    // Signed controls such as peak meters arrive as their bit pattern: -1 reads as 0xFFFFFFFF, so
    // the caller converts to LONG.
    DWORD read = 0;
    MIXERCONTROLDETAILS details = DetailsRequest(controlId, 0, sizeof(DWORD), &read);
    m_nLastError = mixerGetControlDetailsA(Object(), &details, MIXER_GETCONTROLDETAILSF_VALUE);
    if (m_nLastError != MMSYSERR_NOERROR) return FALSE;
    *value = read;
    return TRUE;
}

BOOL CMixer::GetListText(DWORD controlId, MIXERCONTROLDETAILS_LISTTEXTA* items, DWORD count)
{
    if (!m_hMixer) return FALSE;
    // Room for one entry even when count is 0, as the details record expects at least one.
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> read(count ? count : 1);
    MIXERCONTROLDETAILS details =
        DetailsRequest(controlId, count, sizeof(MIXERCONTROLDETAILS_LISTTEXTA), read.data());
    m_nLastError = mixerGetControlDetailsA(Object(), &details, MIXER_GETCONTROLDETAILSF_LISTTEXT);
    if (m_nLastError != MMSYSERR_NOERROR) return FALSE;
    if (count) std::memcpy(items, read.data(), count * sizeof *items);
    return TRUE;
}

BOOL CMixer::GetItemValues(DWORD controlId, DWORD* values, DWORD count)
{
    if (!m_hMixer) return FALSE;
    std::vector<DWORD> read(count ? count : 1);
    MIXERCONTROLDETAILS details = DetailsRequest(controlId, count, sizeof(DWORD), read.data());
    m_nLastError = mixerGetControlDetailsA(Object(), &details, MIXER_GETCONTROLDETAILSF_VALUE);
    if (m_nLastError != MMSYSERR_NOERROR) return FALSE;
    // A count of 0 means the single value, so `values` needs room for one entry even then.
    std::memcpy(values, read.data(), (count ? count : 1) * sizeof *values);
    return TRUE;
}

BOOL CMixer::SetControlValue(DWORD controlId, DWORD value)
{
    return SetItemValues(controlId, &value, 0);
}

BOOL CMixer::SetItemValues(DWORD controlId, const DWORD* values, DWORD count)
{
    if (!m_hMixer) return FALSE;
    // The record's pointer is non-const because reads fill the same buffer.
    MIXERCONTROLDETAILS details = DetailsRequest(controlId, count, sizeof(DWORD), const_cast<DWORD*>(values));
    m_nLastError = mixerSetControlDetails(Object(), &details, MIXER_SETCONTROLDETAILSF_VALUE);
    return m_nLastError == MMSYSERR_NOERROR;
}

BOOL CMixer::FindInputSelector(DWORD lineId, MIXERCONTROLA* control)
{
    static constexpr std::array kSelectorTypes = {
        MIXERCONTROL_CONTROLTYPE_MUX, MIXERCONTROL_CONTROLTYPE_SINGLESELECT,
        MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT, MIXERCONTROL_CONTROLTYPE_MIXER};
    // A type the line lacks just moves the search on, so m_nLastError may hold a failure from the
    // last type tried.
    for (DWORD type : kSelectorTypes)
        if (GetLineControl(lineId, type, control)) return TRUE;
    return FALSE;
}

BOOL CMixer::SelectInput(const MIXERCONTROLA& selector, DWORD item)
{
    if (!m_hMixer) return FALSE;
    const DWORD count = selector.cMultipleItems;
    // Keeps the write to values[item] in bounds.
    if (count == 0 || item >= count) return FALSE;
    std::vector<DWORD> values(count, 0);
    // Multiple-select kinds keep the inputs already chosen; MUX and
    // single-select end with exactly one.
    if (selector.dwControlType == MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT ||
        selector.dwControlType == MIXERCONTROL_CONTROLTYPE_MIXER)
        GetItemValues(selector.dwControlID, values.data(), count);
    values[item] = 1;
    // All items are written together: choosing item 1 of a 3-item MUX sends 0, 1, 0.
    return SetItemValues(selector.dwControlID, values.data(), count);
}

BOOL CMixer::SetMetering(BOOL active)
{
    if (!m_hMixer) return FALSE;
    m_nLastError = mixerSetMetering(m_hMixer, active);
    return m_nLastError == MMSYSERR_NOERROR;
}
