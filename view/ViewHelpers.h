#pragma once
// Small steps the playback and position code of the view share.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <wx/slider.h>

#include "view/PelorandView.h"
#include "view/QuietThumb.h"

namespace view_helpers {

inline int SliderPosition(const wxSlider* slider) { return slider ? slider->GetValue() : 0; }

inline void MoveSlider(wxSlider* slider, int position)
{
    if (!slider || slider->GetValue() == position) return;
    slider->SetValue(position);
    slider->Refresh();   // else the thumb may stay drawn at its old place
}

// While the position moves (in real time), the thumb follows it by at
// least a whole pixel and at least a tenth of a second: every redraw of the
// slider starts another idle pass, so following each millisecond kept the
// window busy at the display's frame rate. With the position poll's five
// ticks a second the thumb still follows at every tick where it moves a
// pixel, without the window's layout GTK does for a value change. A
// position at rest is placed exactly, as Play and Record start from it.
inline constexpr int kFollowStepMs = 100;

inline void FollowPosition(wxSlider* slider, int positionMs, bool moving)
{
    if (!slider) return;
    positionMs = std::clamp(positionMs, slider->GetMin(), slider->GetMax());
    if (moving && positionMs != slider->GetMin() && positionMs != slider->GetMax()) {
        const long long step = std::llabs(static_cast<long long>(positionMs) - slider->GetValue());
        const long long span = slider->GetMax() - slider->GetMin();
        const long long pixels = std::max(1, slider->GetClientSize().x);
        if (step < kFollowStepMs || step * pixels < span) return;
        MoveThumbQuietly(*slider, positionMs);
        return;
    }
    MoveSlider(slider, positionMs);
}

// What the idle-time handlers do with the thumb: place it where a position
// at rest is. A moving position is followed by timer 1's ticks alone (five
// a second, in the same pass as the meters' tick): following it at every
// idle pass as well moved the thumb at nearly every wake of the window, and
// each move costs a frame.
inline void PlaceAtRest(wxSlider* slider, int positionMs, bool moving)
{
    if (!moving) FollowPosition(slider, positionMs, false);
}

}  // namespace view_helpers
