/*
 * Draws one status line over itself on a stream and wipes it again. Update works out the speed and
 * the time left from the figures passed in and the start time taken in the constructor. Clear also
 * resets the shown flag, so the next Update draws at once. Nothing is written unless the line is
 * enabled.
 */
#include "app/ProgressLine.h"

#include <string>

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string Clock(double seconds)
{
    // Rounded before the form is chosen: 3599.6 becomes 3600 and prints as 1:00:00.
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* err, bool enabled)
    : m_err(err), m_enabled(enabled), m_start(std::chrono::steady_clock::now())
{
}

void ProgressLine::Update(std::uint64_t done, std::uint64_t total, bool totalKnown, std::uint64_t failed,
                          std::uint64_t bytes)
{
    if (!m_enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Figures with done equal to total pass the time limit, or the line could stop short of the
    // end.
    if (m_shown && now - m_drawn < kRedrawEvery && done != total)
        return;
    m_drawn = now;
    const double elapsed = std::chrono::duration<double>(now - m_start).count();
    const double rate = elapsed > 0 ? bytes / elapsed / 1e6 : 0;
    std::string left = "time left unknown";
    // Average time per finished file times the files left: 4 of 20 in 10 s gives 2.5 * 16, or
    // 0:40. The subtraction is unsigned, so done must not exceed total.
    if (totalKnown && done > 0)
        left = Clock(elapsed / static_cast<double>(done) * static_cast<double>(total - done)) + " left";
    const std::string all = totalKnown ? std::to_string(total) : std::to_string(total) + "+";
    // "\r" goes back to the line's start, ESC [K clears what an older, longer line left.
    std::fprintf(m_err, "\r%llu of %s files, %llu failed, %.1f MB/s, %s\x1b[K",
                 static_cast<unsigned long long>(done), all.c_str(), static_cast<unsigned long long>(failed), rate,
                 left.c_str());
    std::fflush(m_err);
    m_shown = true;
}

void ProgressLine::Clear()
{
    if (!m_shown)
        return;
    std::fputs("\r\x1b[K", m_err);
    std::fflush(m_err);
    m_shown = false;
}
