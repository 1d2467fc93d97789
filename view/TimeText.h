#pragma once
// The minutes:seconds.tenths texts of the position and length panes, and the
// rule that keeps a tenths digit shown for the second it belongs to.

#include <cstdint>
#include <string>

// "mm:ss.t", the tenths truncated; minutes are not limited to two digits.
std::string TimeTextWithTenths(std::uint32_t milliseconds);
// "mm:ss.0": whole seconds only.
std::string TimeTextWholeSeconds(std::uint32_t milliseconds);
// Whether the whole-seconds text `next` should replace the pane's `current`
// text: not when `current` only adds tenths to the same minutes and seconds.
bool WholeSecondsChangesPane(const std::string& current, const std::string& next);
