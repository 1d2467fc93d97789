#include "view/TimeText.h"

#include <cstdio>

namespace {

std::string FormatTime(std::uint32_t milliseconds, unsigned tenths)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u.%u", milliseconds / 60000u,
                  (milliseconds / 1000u) % 60u, tenths);
    return text;
}

}  // namespace

std::string TimeTextWithTenths(std::uint32_t milliseconds)
{
    return FormatTime(milliseconds, (milliseconds % 1000u) / 100u);
}

std::string TimeTextWholeSeconds(std::uint32_t milliseconds) { return FormatTime(milliseconds, 0); }

bool WholeSecondsChangesPane(const std::string& current, const std::string& next)
{
    if (current.empty()) return true;
    // Everything before the tenths digit names the minutes and seconds; with
    // more than two minute digits that is more than the usual six characters.
    const std::string secondsPart = current.substr(0, current.size() - 1);
    if (current.substr(secondsPart.size()) == "0") return true;
    return secondsPart + "0" != next;
}
