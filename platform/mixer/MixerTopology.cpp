/*
 * Answers line and control queries from an in-memory table of destinations, each with its own line
 * and its source lines, by copying descriptions into the fixed-layout mixer records. Searches run
 * in table order, a destination before its sources, and the first match wins, so the order of the
 * table decides between duplicates. CheckDetails finds a control and verifies the shape of a
 * details request; FillListText relies on that shape and checks nothing itself. Nothing here takes
 * a lock, so the table must not change while a query runs.
 */
#include "platform/mixer/MixerTopology.h"

#include <algorithm>
#include <cstring>

// Fills the field with zeros first, so the text always ends in a zero and no old bytes remain. A
// 20-letter ASCII name in a 16-byte field keeps 15 letters.
void CopyMixerName(CHAR* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    // Must come before size - 1, which would wrap around to a huge length.
    if (size == 0) return;
    std::size_t length = std::min(text.size(), size - 1);
    // Never cut inside a UTF-8 sequence: back up to the start of one.
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(field, text.data(), length);
}

namespace {

// Destination and source are passed by value because callers read them from the very record that
// is cleared here.
void FillLine(MIXERLINEA& out, const MixerLineDesc& desc, DWORD destination, DWORD source,
              DWORD connections, bool isSource, const std::string& productName)
{
    // cbStruct belongs to the caller and has to survive the clearing.
    const DWORD cbStruct = out.cbStruct;
    std::memset(&out, 0, sizeof out);
    out.cbStruct = cbStruct;
    out.dwDestination = destination;
    out.dwSource = isSource ? source : 0;
    out.dwLineID = desc.lineId;
    out.fdwLine = desc.flags | (isSource ? MIXERLINE_LINEF_SOURCE : 0);
    out.dwComponentType = desc.componentType;
    out.cChannels = desc.channels;
    out.cConnections = connections;
    out.cControls = static_cast<DWORD>(desc.controls.size());
    CopyMixerName(out.szShortName, sizeof out.szShortName, desc.shortName);
    CopyMixerName(out.szName, sizeof out.szName, desc.name);
    out.Target.dwType = desc.targetType;
    CopyMixerName(out.Target.szPname, sizeof out.Target.szPname, productName);
}

void FillControl(MIXERCONTROLA& out, const MixerControlDesc& desc)
{
    std::memset(&out, 0, sizeof out);
    out.cbStruct = sizeof out;
    out.dwControlID = desc.id;
    out.dwControlType = desc.type;
    out.fdwControl = desc.flags;
    // Stays 0 for a control without the MULTIPLE flag, the same count CheckDetails later demands
    // in cMultipleItems.
    out.cMultipleItems = (desc.flags & MIXERCONTROL_CONTROLF_MULTIPLE) ? static_cast<DWORD>(desc.items.size()) : 0;
    CopyMixerName(out.szShortName, sizeof out.szShortName, desc.shortName);
    CopyMixerName(out.szName, sizeof out.szName, desc.name);
    // Signed limits share these bits: a minimum of -32768 is stored as 0xFFFF8000 and reads back
    // correctly through lMinimum.
    out.Bounds.dwMinimum = desc.minimum;
    out.Bounds.dwMaximum = desc.maximum;
    out.Metrics.cSteps = desc.steps;
}

// Steps by the caller's cbmxctrl, not by the size of our record, so larger records work too. With
// 148-byte records, index 2 starts at byte 296.
MIXERCONTROLA* ControlAt(const MIXERLINECONTROLSA& request, DWORD index)
{
    auto* base = reinterpret_cast<unsigned char*>(request.pamxctrl);
    return reinterpret_cast<MIXERCONTROLA*>(base + std::size_t{index} * request.cbmxctrl);
}

}  // namespace

void MixerTopology::FillCaps(MIXERCAPSA& caps) const
{
    // Members not set below, such as wMid, wPid and fdwSupport, are reported as 0.
    std::memset(&caps, 0, sizeof caps);
    caps.vDriverVersion = 0x0100;
    CopyMixerName(caps.szPname, sizeof caps.szPname, productName);
    caps.cDestinations = static_cast<DWORD>(destinations.size());
}

MMRESULT MixerTopology::FillLineInfo(MIXERLINEA& line, DWORD query) const
{
    const auto count = static_cast<DWORD>(destinations.size());
    switch (query) {
    case MIXER_GETLINEINFOF_DESTINATION: {
        if (line.dwDestination >= count) return MIXERR_INVALLINE;
        const auto& dst = destinations[line.dwDestination];
        FillLine(line, dst.line, line.dwDestination, 0, static_cast<DWORD>(dst.sources.size()), false, productName);
        return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINEINFOF_SOURCE: {
        if (line.dwDestination >= count) return MIXERR_INVALLINE;
        const auto& dst = destinations[line.dwDestination];
        // dwSource counts within the chosen destination, so the same number names different lines
        // on different destinations.
        if (line.dwSource >= dst.sources.size()) return MIXERR_INVALLINE;
        FillLine(line, dst.sources[line.dwSource], line.dwDestination, line.dwSource, 0, true, productName);
        return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINEINFOF_LINEID:
    case MIXER_GETLINEINFOF_COMPONENTTYPE: {
        // Both queries search the whole table and ignore the dwDestination passed in. With two
        // microphone sources on one destination, a search by type returns the one with the lower
        // index; the other can be reached by its line id or by MIXER_GETLINEINFOF_SOURCE.
        const bool byId = query == MIXER_GETLINEINFOF_LINEID;
        const DWORD wanted = byId ? line.dwLineID : line.dwComponentType;
        auto matches = [&](const MixerLineDesc& desc) { return (byId ? desc.lineId : desc.componentType) == wanted; };
        for (DWORD d = 0; d < count; ++d) {
            const auto& dst = destinations[d];
            if (matches(dst.line)) {
                FillLine(line, dst.line, d, 0, static_cast<DWORD>(dst.sources.size()), false, productName);
                return MMSYSERR_NOERROR;
            }
            for (DWORD s = 0; s < dst.sources.size(); ++s) {
                if (matches(dst.sources[s])) {
                    FillLine(line, dst.sources[s], d, s, 0, true, productName);
                    return MMSYSERR_NOERROR;
                }
            }
        }
        return MIXERR_INVALLINE;
    }
    case MIXER_GETLINEINFOF_TARGETTYPE:
        return MMSYSERR_NOTSUPPORTED;
    default:
        return MMSYSERR_INVALFLAG;
    }
}

MMRESULT MixerTopology::FillLineControls(MIXERLINECONTROLSA& request, DWORD query) const
{
    // This query is handled before the line lookup because dwLineID is an output here: the caller
    // knows only the control and learns its line.
    if (query == MIXER_GETLINECONTROLSF_ONEBYID) {
        for (const auto& dst : destinations) {
            auto search = [&](const MixerLineDesc& line) {
                for (const auto& control : line.controls) {
                    if (control.id == request.dwControlID) {
                        FillControl(*request.pamxctrl, control);
                        request.dwLineID = line.lineId;
                        return true;
                    }
                }
                return false;
            };
            if (search(dst.line)) return MMSYSERR_NOERROR;
            for (const auto& src : dst.sources)
                if (search(src)) return MMSYSERR_NOERROR;
        }
        return MIXERR_INVALCONTROL;
    }

    // The other queries start from dwLineID, which may name a destination or a source.
    const MixerLineDesc* line = nullptr;
    for (const auto& dst : destinations) {
        if (dst.line.lineId == request.dwLineID) line = &dst.line;
        for (const auto& src : dst.sources)
            if (!line && src.lineId == request.dwLineID) line = &src;
        if (line) break;
    }
    if (!line) return MIXERR_INVALLINE;

    if (query == MIXER_GETLINECONTROLSF_ONEBYTYPE) {
        for (const auto& control : line->controls) {
            if (control.type == request.dwControlType) {
                FillControl(*request.pamxctrl, control);
                return MMSYSERR_NOERROR;
            }
        }
        return MIXERR_INVALCONTROL;
    }
    if (query == MIXER_GETLINECONTROLSF_ALL) {
        // The count must match exactly, as the loop below writes one record per control into the
        // caller's array. Callers get the number from cControls of the line's record.
        if (request.cControls != line->controls.size()) return MMSYSERR_INVALPARAM;
        for (DWORD i = 0; i < request.cControls; ++i) FillControl(*ControlAt(request, i), line->controls[i]);
        return MMSYSERR_NOERROR;
    }
    return MMSYSERR_INVALFLAG;
}

// The pointer refers into the table itself, so it is valid only as long as the table's controls
// are not changed. Null means no line has such a control.
const MixerControlDesc* MixerTopology::FindControl(DWORD controlId) const
{
    for (const auto& dst : destinations) {
        for (const auto& control : dst.line.controls)
            if (control.id == controlId) return &control;
        for (const auto& src : dst.sources)
            for (const auto& control : src.controls)
                if (control.id == controlId) return &control;
    }
    return nullptr;
}

// Sets `control` as soon as the id is found, so it can be non-null even when an error is returned;
// go by the result.
MMRESULT MixerTopology::CheckDetails(const MIXERCONTROLDETAILS& details, DWORD query,
                                     const MixerControlDesc*& control) const
{
    control = FindControl(details.dwControlID);
    if (!control) return MIXERR_INVALCONTROL;
    if (details.cChannels == 0) return MMSYSERR_INVALPARAM;
    if ((control->flags & MIXERCONTROL_CONTROLF_UNIFORM) && details.cChannels != 1) return MMSYSERR_INVALPARAM;
    const bool multiple = (control->flags & MIXERCONTROL_CONTROLF_MULTIPLE) != 0;
    // An input selector with 3 items must be asked for all 3 at once, and a plain volume for 0.
    if (details.cMultipleItems != (multiple ? control->items.size() : 0)) return MMSYSERR_INVALPARAM;
    if (query == MIXER_GETCONTROLDETAILSF_LISTTEXT) {
        // List entries may be larger than the record, because FillListText steps by cbDetails;
        // values must be exactly 4 bytes.
        if (!multiple || details.cbDetails < sizeof(MIXERCONTROLDETAILS_LISTTEXTA)) return MMSYSERR_INVALPARAM;
    } else if (details.cbDetails != sizeof(MIXERCONTROLDETAILS_UNSIGNED)) {
        return MMSYSERR_INVALPARAM;
    }
    return MMSYSERR_NOERROR;
}

// Writes all items for channel 0, then all for channel 1, and so on. The buffer must hold
// cChannels times the number of items, each cbDetails bytes long.
void MixerTopology::FillListText(const MixerControlDesc& control, MIXERCONTROLDETAILS& details)
{
    auto* base = static_cast<unsigned char*>(details.paDetails);
    std::size_t entry = 0;
    for (DWORD channel = 0; channel < details.cChannels; ++channel) {
        for (const auto& item : control.items) {
            // The entry number runs on across channels: with 3 items of 72 bytes, the first item
            // of channel 1 is entry 3, at byte 216.
            auto* text = reinterpret_cast<MIXERCONTROLDETAILS_LISTTEXTA*>(base + entry++ * details.cbDetails);
            std::memset(text, 0, sizeof *text);
            text->dwParam1 = item.param1;
            text->dwParam2 = item.param2;
            CopyMixerName(text->szName, sizeof text->szName, item.name);
        }
    }
}
