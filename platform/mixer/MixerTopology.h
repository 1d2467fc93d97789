#pragma once
// A device's lines and controls as plain data, and the filling of the mixer
// records from them. Devices keep the values themselves.

#include "platform/mixer/MixerApi.h"

#include <string>
#include <vector>

struct MixerListItem {
    DWORD param1 = 0;  // selector item: line id of the source it selects
    DWORD param2 = 0;  // selector item: that line's component type
    std::string name;
};

struct MixerControlDesc {
    DWORD id = 0;
    DWORD type = 0;
    DWORD flags = MIXERCONTROL_CONTROLF_UNIFORM;
    std::string shortName;
    std::string name;
    DWORD minimum = 0;  // raw bits: signed controls store LONG values
    DWORD maximum = 0;
    DWORD steps = 0;
    std::vector<MixerListItem> items;  // for MIXERCONTROL_CONTROLF_MULTIPLE
};

struct MixerLineDesc {
    DWORD lineId = 0;
    DWORD componentType = 0;
    DWORD channels = 1;
    DWORD flags = MIXERLINE_LINEF_ACTIVE;
    std::string shortName;
    std::string name;
    DWORD targetType = MIXERLINE_TARGETTYPE_UNDEFINED;
    std::vector<MixerControlDesc> controls;
};

struct MixerDestinationDesc {
    MixerLineDesc line;
    std::vector<MixerLineDesc> sources;
};

struct MixerTopology {
    std::string productName;
    std::vector<MixerDestinationDesc> destinations;

    void FillCaps(MIXERCAPSA& caps) const;
    MMRESULT FillLineInfo(MIXERLINEA& line, DWORD query) const;
    MMRESULT FillLineControls(MIXERLINECONTROLSA& request, DWORD query) const;

    const MixerControlDesc* FindControl(DWORD controlId) const;
    // Checks channels, items and entry size of a details request against its
    // control; on success `control` names it.
    MMRESULT CheckDetails(const MIXERCONTROLDETAILS& details, DWORD query,
                          const MixerControlDesc*& control) const;
    // LISTTEXT of a checked request.
    static void FillListText(const MixerControlDesc& control, MIXERCONTROLDETAILS& details);
};

// Copies text into a fixed record field, cut at a character boundary (UTF-8)
// so that it always ends with a zero.
void CopyMixerName(CHAR* field, std::size_t size, const std::string& text);
