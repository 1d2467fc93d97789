// CPU use of the whole program (all its threads) while the Record command
// runs: the real application with its main loop records a tone fed into the
// default source for a given time, then Stop ends it. Beside it, for
// comparison, in the same process and window:
//   - the window open and idle, before anything plays or records;
//   - playing the recording back (the position moving, no recording loop);
//   - the engine capturing alone, without the Record command;
//   - the wait without any pause between passes (ask the device, pump, ask
//     again), on an open recording device ("paced" leaves this out).
//   pel-bench-record [seconds [paced]]   (default 10)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>

#include "app/PelorandApp.h"
#include "bench/WindowBench.h"
#include "core/Conversions.h"
#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "platform/mci/Mci.h"
#include "res/Resource.h"
#include "view/PelorandView.h"
#include "view/QuietTimer.h"

namespace {

using Clock = std::chrono::steady_clock;

using window_bench::CpuSeconds;

std::string Ask(const std::string& command)
{
    std::string reply;
    MciSendString(command, &reply, nullptr);
    return reply;
}

class Bench {
public:
    Bench(double seconds, bool compare)
        : m_seconds(seconds),
          m_compare(compare),
          m_poll([this] {
              Tick();
              if (m_phase != Phase::Done) m_poll.StartOnce(kPollMs);
          })
    {
    }

    void Begin()
    {
        const char* tmp = std::getenv("TMPDIR");
        m_feed = window_bench::StartToneFeed(tmp && *tmp ? tmp : "/tmp");
        // Phases are timed by the wall clock; the tick only looks at the
        // state, and seldom, so that it adds little to what is measured: on
        // the main loop's own timer, as a wx timer would set off an idle
        // pass of the window at each tick (which a user's session has not).
        m_poll.StartOnce(kPollMs);
        m_start = Clock::now();
        m_startCpu = CpuSeconds();
    }

    int Report() const
    {
        if (m_recordWall <= 0) {
            std::fprintf(stderr, "the recording did not run\n");
            return 1;
        }
        std::printf("window open, idle, %.1f s: CPU %.2f s = %.1f %% of one core\n", m_idleWall, m_idleCpu,
                    100 * m_idleCpu / m_idleWall);
        std::printf("Record command, %.1f s recorded (%d ms of sound): CPU %.2f s = %.1f %% of one core\n",
                    m_recordWall, m_recordedMs, m_recordCpu, 100 * m_recordCpu / m_recordWall);
        if (m_playWall > 0)
            std::printf("playing the recording, %.1f s: CPU %.2f s = %.1f %% of one core\n", m_playWall,
                        m_playCpu, 100 * m_playCpu / m_playWall);
        if (m_captureWall > 0)
            std::printf("the engine capturing alone, window idle, %.1f s: CPU %.2f s = %.1f %% of one core\n",
                        m_captureWall, m_captureCpu, 100 * m_captureCpu / m_captureWall);
        if (m_spinWall > 0)
            std::printf("same wait without pauses, %.1f s: CPU %.2f s = %.1f %% of one core (%ld passes)\n",
                        m_spinWall, m_spinCpu, 100 * m_spinCpu / m_spinWall, m_spinPasses);
        return 0;
    }

private:
    enum class Phase { Idle, WaitForRecording, Recording, Stopping, Playing, Capturing, Done };

    static void Post(int id) { window_bench::PostCommand(id); }

    void Tick()
    {
        CPelorandDoc* doc = wxGetApp().GetDocument();
        switch (m_phase) {
        case Phase::Idle:
            if (std::chrono::duration<double>(Clock::now() - m_start).count() < m_seconds) return;
            m_idleWall = std::chrono::duration<double>(Clock::now() - m_start).count();
            m_idleCpu = CpuSeconds() - m_startCpu;
            m_phase = Phase::WaitForRecording;
            m_begun = Clock::now();
            Post(ID_SOUND_RECORD);
            return;
        case Phase::WaitForRecording:
            if (Ask("status sndtemp mode") != kMciModeRecording) {
                if (Clock::now() - m_begun > std::chrono::seconds(20)) Finish();
                return;
            }
            m_phase = Phase::Recording;
            m_start = Clock::now();
            m_startCpu = CpuSeconds();
            return;
        case Phase::Recording:
            if (std::chrono::duration<double>(Clock::now() - m_start).count() < m_seconds) return;
            m_recordWall = std::chrono::duration<double>(Clock::now() - m_start).count();
            m_recordCpu = CpuSeconds() - m_startCpu;
            m_recordedMs = std::atoi(Ask("status sndtemp position").c_str());
            m_phase = Phase::Stopping;
            Post(ID_SOUND_STOP);
            return;
        case Phase::Stopping:
            if (doc && doc->IsRecording()) return;
            // The recorded sound is played for comparison: the same window
            // with the position moving, but no recording loop.
            m_phase = Phase::Playing;
            Post(ID_SOUND_PLAY);
            m_start = Clock::now();
            m_startCpu = CpuSeconds();
            return;
        case Phase::Playing:
            if (std::chrono::duration<double>(Clock::now() - m_start).count() < m_seconds * 0.8 &&
                Ask("status snd mode") == kMciModePlaying)
                return;
            m_playWall = std::chrono::duration<double>(Clock::now() - m_start).count();
            m_playCpu = CpuSeconds() - m_startCpu;
            Post(ID_SOUND_STOP);
            // The engine's capture alone, the window idle and no Record command.
            m_capturePath = MakeTempFileName();
            if (!m_capturePath.empty() && CreateEmptyWaveFile(m_capturePath, WAVE_FORMAT_PCM) == CONV_OK &&
                MciSendString("open " + MciQuotePath(m_capturePath) + " type waveaudio alias benchcap", nullptr,
                              nullptr) == 0 &&
                MciSendString("record benchcap", nullptr, nullptr) == 0) {
                m_phase = Phase::Capturing;
                m_start = Clock::now();
                m_startCpu = CpuSeconds();
                return;
            }
            [[fallthrough]];
        case Phase::Capturing:
            if (m_phase == Phase::Capturing) {
                if (std::chrono::duration<double>(Clock::now() - m_start).count() < m_seconds * 0.8) return;
                m_captureWall = std::chrono::duration<double>(Clock::now() - m_start).count();
                m_captureCpu = CpuSeconds() - m_startCpu;
                MciSendString("close benchcap", nullptr, nullptr);
                std::remove(m_capturePath.c_str());
            }
            m_phase = Phase::Done;
            wxGetApp().CallAfter([this, doc] {
                if (m_compare) Unpaced(doc);
                Finish();
            });
            return;
        case Phase::Done: return;
        }
    }

    // The wait as it was: ask, pump, ask again, with nothing in between.
    void Unpaced(CPelorandDoc* doc)
    {
        CPelorandView* view = wxGetApp().GetView();
        if (!doc || !view || doc->GetWorkPath().empty()) return;
        if (MciSendString("open " + MciQuotePath(doc->GetWorkPath()) + " type waveaudio alias sndtemp", nullptr,
                          nullptr) != 0)
            return;
        Ask("record sndtemp from 0 overwrite");
        const auto start = Clock::now();
        const double cpu = CpuSeconds();
        while (std::chrono::duration<double>(Clock::now() - start).count() < m_seconds &&
               Ask("status sndtemp mode") == kMciModeRecording) {
            view->PumpMessages();
            ++m_spinPasses;
        }
        m_spinWall = std::chrono::duration<double>(Clock::now() - start).count();
        m_spinCpu = CpuSeconds() - cpu;
        Ask("stop sndtemp");
        Ask("close sndtemp");
    }

    void Finish()
    {
        window_bench::StopToneFeed(m_feed);
        if (CPelorandDoc* doc = wxGetApp().GetDocument()) doc->Modify(false);
        if (CMainFrame* frame = wxGetApp().GetMainFrame()) frame->Close(true);
    }

    static constexpr int kPollMs = 250;
    double m_seconds;
    bool m_compare;
    QuietTimer m_poll;
    Phase m_phase = Phase::Idle;
    Clock::time_point m_begun = Clock::now(), m_start;
    double m_startCpu = 0;
    double m_idleWall = 0, m_idleCpu = 0;
    double m_recordWall = 0, m_recordCpu = 0;
    int m_recordedMs = 0;
    double m_playWall = 0, m_playCpu = 0;
    double m_captureWall = 0, m_captureCpu = 0;
    std::string m_capturePath;
    double m_spinWall = 0, m_spinCpu = 0;
    long m_spinPasses = 0;
    pid_t m_feed = -1;
};

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    return window_bench::RunInApplication(argv, [&] {
        return Bench(seconds > 0 ? seconds : 10.0, !(argc > 2 && std::string(argv[2]) == "paced"));
    });
}
