#pragma once
// What the benchmarks that run the real window share: the application run
// around a bench, the CPU time of the whole process, a menu command posted to
// the main frame as a user's, and a tone fed into the default source of the
// private sound server.

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/event.h>

#include "app/PelorandApp.h"
#include "document/MainFrame.h"

extern char** environ;

namespace window_bench {

// Runs the real application with the bench that `make` returns: the bench
// begins once the main loop runs, and its report is the program's exit code.
template <class MakeBench>
int RunInApplication(char** argv, MakeBench&& make)
{
    auto* app = new CPelorandApp(CPelorandCommandLineInfo{});
    wxApp::SetInstance(app);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv)) return 1;
    if (!app->CallOnInit()) return 1;
    int result = 1;
    {
        auto bench = make();
        app->CallAfter([&bench] { bench.Begin(); });
        app->OnRun();
        result = bench.Report();
    }
    app->OnExit();
    wxEntryCleanup();
    return result;
}

// User and system time of all the process's threads, in seconds.
inline double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// VmHWM (peak) or VmRSS of this process in MiB.
inline double StatusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::string(field).size()) / 1024;
    return 0;
}

// The peak starts again from what the process holds now.
inline bool ResetPeak()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return static_cast<bool>(refs);
}

// Bytes of sound in a wave file of the one layout the system writes.
inline std::uint64_t DataBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? static_cast<std::uint64_t>(file.tellg()) - 58 : 0;
}

// Queues menu command `id` for the main frame, as its menu would.
inline void PostCommand(int id)
{
    CMainFrame* frame = wxGetApp().GetMainFrame();
    auto* event = new wxCommandEvent(wxEVT_MENU, id);
    event->SetEventObject(frame);
    wxQueueEvent(frame, event);
}

// Plays a 1000 Hz tone (two minutes) into the default source's feed of the
// server of tests/env; the process's id, or -1. The sound file is written
// into `folder`.
inline pid_t StartToneFeed(const std::string& folder)
{
    const std::string raw = folder + "/pel-bench-tone.raw";
    std::ofstream out(raw, std::ios::binary);
    for (int i = 0; i < 120 * 8000; ++i) {
        const auto s = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 1000.0 * i / 8000));
        out.put(static_cast<char>(s & 0xFF)).put(static_cast<char>((s >> 8) & 0xFF));
    }
    out.close();
    std::vector<std::string> args = {"pacat", "--playback", "--device=pel_mic_feed", "--format=s16le",
                                     "--rate=8000", "--channels=1", "--raw", raw};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

inline void StopToneFeed(pid_t& pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

}  // namespace window_bench
