#pragma once
// What the benchmarks that run the real window share: the CPU time of the
// whole process and a menu command posted to the main frame as a user's.

#include <sys/resource.h>

#include <wx/event.h>

#include "app/PelorandApp.h"
#include "document/MainFrame.h"

namespace window_bench {

// User and system time of all the process's threads, in seconds.
inline double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Queues menu command `id` for the main frame, as its menu would.
inline void PostCommand(int id)
{
    CMainFrame* frame = wxGetApp().GetMainFrame();
    auto* event = new wxCommandEvent(wxEVT_MENU, id);
    event->SetEventObject(frame);
    wxQueueEvent(frame, event);
}

}  // namespace window_bench
