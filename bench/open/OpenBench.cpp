// The real window program with a long sound: how soon the window is up with
// it, how soon Play is heard, the CPU while it plays, and the peak memory
// after opening, playing, cutting and saving, beside the sound's data size.
//   pel-bench-open make FILE SECONDS pcm|alaw   writes a test sound
//   pel-bench-open FILE [PLAY-SECONDS [IDLE-SECONDS]]   measures it (5 s of
//                                               playing, after IDLE-SECONDS left alone, default 0)
// One process per sound, so that each peak is its own.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <wx/app.h>
#include <wx/timer.h>

#include "app/PelorandApp.h"
#include "bench/WindowBench.h"
#include "core/Block.h"
#include "core/G711.h"
#include "core/SoundFiles.h"
#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "platform/mci/Mci.h"
#include "res/Resource.h"
#include "view/PelorandView.h"

namespace {

using window_bench::StatusMiB;

using Clock = std::chrono::steady_clock;
const Clock::time_point g_processStart = Clock::now();

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

using window_bench::CpuSeconds;

std::string Ask(const std::string& command)
{
    std::string reply;
    MciSendString(command, &reply, nullptr);
    return reply;
}

int Make(const std::string& path, double seconds, bool alaw)
{
    const auto frames = static_cast<std::size_t>(seconds * 8000);
    auto block = Block::Allocate(alaw ? frames : 2 * frames);
    if (!block) return 1;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto s = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / 8000));
        if (alaw) {
            (*block)[i] = LinearToALaw(s);
        } else {
            (*block)[2 * i] = static_cast<std::uint8_t>(s & 0xff);
            (*block)[2 * i + 1] = static_cast<std::uint8_t>((s >> 8) & 0xff);
        }
    }
    const int tag = alaw ? WAVE_FORMAT_ALAW : WAVE_FORMAT_PCM;
    return WriteWaveFile(path, tag, *block) == tag ? 0 : 1;
}

class Bench {
public:
    Bench(std::string path, double playSeconds, double settleSeconds)
        : m_path(std::move(path)), m_playSeconds(playSeconds), m_settleSeconds(settleSeconds)
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    }

    void Begin()
    {
        const auto start = Clock::now();
        if (!wxGetApp().OpenDocumentFile(m_path)) {
            std::fprintf(stderr, "cannot open %s\n", m_path.c_str());
            Finish();
            return;
        }
        m_openCommand = Since(start);
        // Up and responsive: the first idle pass after the opening.
        wxGetApp().CallAfter([this] {
            m_windowUp = Since(g_processStart);
            m_openPeak = StatusMiB("VmHWM:");
            m_settleStart = Clock::now();
            m_settleCpu = CpuSeconds();
            m_timer.Start(m_settleSeconds > 0 ? 50 : 2);
        });
    }

    int Report() const
    {
        if (m_firstSound <= 0) {
            std::fprintf(stderr, "nothing played\n");
            return 1;
        }
        std::printf("  window up with the sound %.3f s after the start (the open command %.3f s)\n", m_windowUp,
                    m_openCommand);
        if (m_settleWall > 0)
            std::printf("  idle after opening %.1f s: CPU %.2f s\n", m_settleWall, m_settleCpu);
        std::printf("  Play to the first sound heard %.1f ms\n", m_firstSound * 1000);
        std::printf("  playing %.1f s: CPU %.2f s = %.2f %% of one core\n", m_playWall, m_playCpu,
                    100 * m_playCpu / m_playWall);
        std::printf("  peak memory: opened %.1f MiB, playing %.1f MiB, cut in half and saved %.1f MiB%s\n",
                    m_openPeak, m_playPeak, m_cutPeak, m_cutOk ? "" : " (the cut FAILED)");
        return 0;
    }

private:
    static void Post(int id) { window_bench::PostCommand(id); }

    void Tick()
    {
        if (!m_playPosted) {
            // Left idle first: the work done beside the window after opening
            // (the waveform's summary of a long sound) ends before Play.
            if (Since(m_settleStart) < m_settleSeconds) return;
            m_settleWall = Since(m_settleStart);
            m_settleCpu = CpuSeconds() - m_settleCpu;
            m_playPosted = true;
            m_playAsked = Clock::now();
            Post(ID_SOUND_PLAY);
            m_timer.Start(2);
            return;
        }
        if (m_firstSound <= 0) {
            if (std::atol(Ask("status snd position").c_str()) <= 0 && Since(m_playAsked) < 10) return;
            m_firstSound = Since(m_playAsked);
            m_timer.Start(250);
            m_playStart = Clock::now();
            m_playCpuStart = CpuSeconds();
            return;
        }
        if (Since(m_playStart) < m_playSeconds && Ask("status snd mode") == kMciModePlaying) return;
        m_playWall = Since(m_playStart);
        m_playCpu = CpuSeconds() - m_playCpuStart;
        m_playPeak = StatusMiB("VmHWM:");
        m_timer.Stop();
        Post(ID_SOUND_STOP);
        wxGetApp().CallAfter([this] { CutAndSave(); });
    }

    // What Delete After does with the sound, on a device of its own as the
    // window's does it: the second half cut away, the rest saved.
    void CutAndSave()
    {
        const std::string saved = m_path + ".cut.wav";
        std::string reply;
        unsigned long e = MciSendString("open " + MciQuotePath(m_path) + " type waveaudio alias snd2", &reply, nullptr);
        const long length = std::atol(Ask("status snd2 length").c_str());
        if (e == 0) e = MciSendString("delete snd2 from " + std::to_string(length / 2), &reply, nullptr);
        if (e == 0) e = MciSendString("save snd2 " + MciQuotePath(saved), &reply, nullptr);
        m_cutPeak = StatusMiB("VmHWM:");
        Ask("close snd2");
        std::ifstream file(saved, std::ios::binary | std::ios::ate);
        m_cutOk = e == 0 && file && static_cast<long long>(file.tellg()) > length / 2 * 8;
        std::remove(saved.c_str());
        Finish();
    }

    void Finish()
    {
        if (CPelorandDoc* doc = wxGetApp().GetDocument()) doc->Modify(false);
        if (CMainFrame* frame = wxGetApp().GetMainFrame()) frame->Close(true);
    }

    std::string m_path;
    double m_playSeconds, m_settleSeconds;
    wxTimer m_timer;
    bool m_playPosted = false;
    Clock::time_point m_settleStart, m_playAsked, m_playStart;
    double m_settleWall = 0, m_settleCpu = 0;
    double m_openCommand = 0, m_windowUp = 0, m_firstSound = 0;
    double m_playWall = 0, m_playCpu = 0, m_playCpuStart = 0;
    double m_openPeak = 0, m_playPeak = 0, m_cutPeak = 0;
    bool m_cutOk = false;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "make") return Make(argv[2], std::atof(argv[3]), std::string(argv[4]) == "alaw");
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s make FILE SECONDS pcm|alaw | %s FILE [PLAY-SECONDS [IDLE-SECONDS]]\n",
                     argv[0], argv[0]);
        return 2;
    }
    return window_bench::RunInApplication(argv, [&] {
        return Bench(argv[1], argc > 2 ? std::atof(argv[2]) : 5.0, argc > 3 ? std::atof(argv[3]) : 0.0);
    });
}
