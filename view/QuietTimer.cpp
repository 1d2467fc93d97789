/*
 * Runs a stored callback once after a delay, through a GLib timeout on GTK and a wxTimer
 * elsewhere. Stop, the destructor and a new StartOnce each drop a pending run.
 */
#include "view/QuietTimer.h"

#include <utility>

#ifdef __WXGTK__
#include <glib.h>

QuietTimer::QuietTimer(std::function<void()> onFire) : m_onFire(std::move(onFire)) {}

QuietTimer::~QuietTimer() { Stop(); }

void QuietTimer::StartOnce(int milliseconds)
{
    Stop();
    m_source = g_timeout_add(static_cast<guint>(milliseconds > 0 ? milliseconds : 0), &QuietTimer::Fire, this);
}

void QuietTimer::Stop()
{
    // Fire zeroes m_source before the work runs, so a Stop made from that work does not remove the
    // ending source.
    if (m_source != 0) g_source_remove(m_source);
    m_source = 0;
}

bool QuietTimer::IsRunning() const { return m_source != 0; }

int QuietTimer::Fire(void* self) noexcept
{
    auto* timer = static_cast<QuietTimer*>(self);
    timer->m_source = 0;   // this timeout ends here; the work may start another
    timer->m_onFire();
    return G_SOURCE_REMOVE;
}

#else

QuietTimer::QuietTimer(std::function<void()> onFire) : m_onFire(std::move(onFire))
{
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_onFire(); });
}

QuietTimer::~QuietTimer() { Stop(); }

// A wxTimer takes -1 as its previous interval, so delays of 0 or less become 1 ms.
void QuietTimer::StartOnce(int milliseconds) { m_timer.StartOnce(milliseconds > 0 ? milliseconds : 1); }

void QuietTimer::Stop() { m_timer.Stop(); }

bool QuietTimer::IsRunning() const { return m_timer.IsRunning(); }

#endif
