#pragma once
// Small steps the playback and position code of the view share.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <wx/slider.h>

#include "view/PelorandView.h"

namespace view_helpers {

// The reply of one query; empty when its alias is not open.
inline std::string Ask(CPelorandView& view, std::string_view command)
{
    std::string reply;
    view.SendMci(command, reply);
    return reply;
}

// A reply read as MCI numbers are read: leading digits, else 0.
inline std::uint32_t ReplyNumber(const std::string& reply)
{
    return static_cast<std::uint32_t>(std::atoi(reply.c_str()));
}

inline int SliderPosition(const wxSlider* slider) { return slider ? slider->GetValue() : 0; }

inline void MoveSlider(wxSlider* slider, int position)
{
    if (!slider || slider->GetValue() == position) return;
    slider->SetValue(position);
    slider->Refresh();   // else the thumb may stay drawn at its old place
}

// A moving position moves the thumb only once it has gone a whole pixel:
// every redraw of the slider starts another idle pass, so following each
// millisecond would keep the window busy at the display's frame rate. A
// position at rest is placed exactly, as Play and Record start from it.
inline void FollowPosition(wxSlider* slider, int position, bool moving)
{
    if (!slider) return;
    position = std::clamp(position, slider->GetMin(), slider->GetMax());
    const int shown = slider->GetValue();
    if (moving && position != slider->GetMin() && position != slider->GetMax()) {
        const long long span = slider->GetMax() - slider->GetMin();
        const long long pixels = std::max(1, slider->GetClientSize().x);
        if (std::llabs(static_cast<long long>(position) - shown) * pixels < span) return;
    }
    MoveSlider(slider, position);
}

}  // namespace view_helpers
