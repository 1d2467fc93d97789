#pragma once
// A one-shot timer for work that only repaints, such as the waveform's line
// moving between two ticks of the position poll. It runs from the toolkit's
// main loop as a wxTimer does, but wx follows each of its timers with an idle
// pass, which asks every command, pane and control for its state again: the
// line's step changes none of them, and that pass cost as much as the step.
#include <functional>

#include <wx/defs.h>

#ifndef __WXGTK__
#include <wx/timer.h>
#endif

class QuietTimer {
public:
    explicit QuietTimer(std::function<void()> onFire);
    ~QuietTimer();
    QuietTimer(const QuietTimer&) = delete;
    QuietTimer& operator=(const QuietTimer&) = delete;

    // Fires once, `milliseconds` from now; a timer already running starts anew.
    void StartOnce(int milliseconds);
    void Stop();
    bool IsRunning() const;

private:
    std::function<void()> m_onFire;
#ifdef __WXGTK__
    static int Fire(void* self) noexcept;   // nothing may unwind through the main loop
    unsigned m_source = 0;   // the main loop's timeout, 0 when none
#else
    wxTimer m_timer;
#endif
};
