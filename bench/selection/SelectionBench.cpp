// The real window program editing a selection of a long sound as a user
// does it: the middle hour of the sound selected, then Delete, Cut, Fade In
// and Silence (each taken back with Undo before the next), or Trim Silence
// of the whole sound (the margin and the question answered as a user who
// keeps the defaults). For each: the wall time of the command and the peak
// memory while it ran, beside the size of the sound's data.
//   pel-bench-selection FILE edits [IDLE-SECONDS [ROUNDS]]
//   pel-bench-selection FILE trim [IDLE-SECONDS]
//   pel-bench-selection make FILE SECONDS pcm|alaw   a take to trim: 10 s of
//       faint noise, syllable-like bursts of tone, 10 s of faint noise
// IDLE-SECONDS (default 3) are left after opening, so that the waveform's
// summary is built beside, as it is before a user selects; ROUNDS (default
// 1) runs the four edits that many times, to see that memory stays put.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/timer.h>

#include "app/PelorandApp.h"
#include "core/Block.h"
#include "core/G711.h"
#include "core/SoundFiles.h"
#include "bench/WindowBench.h"
#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "document/UserPrompts.h"
#include "res/Resource.h"
#include "view/PelorandView.h"

namespace {

using window_bench::DataBytes;
using window_bench::ResetPeak;
using window_bench::StatusMiB;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A user who keeps the defaults: every dialog OK, every question Yes.
class DefaultAnswers final : public IUserPrompts {
public:
    int ShowMessage(const wxString&, long style) override { return style & wxYES_NO ? wxYES : wxOK; }
    bool ChooseFile(FileDialogRequest&) override { return false; }
    int RunModal(wxDialog&) override { return wxID_OK; }
};

int MakeTake(const std::string& path, double seconds, bool alaw)
{
    const auto frames = static_cast<std::size_t>(seconds * 8000);
    std::optional<Block> block = Block::Allocate(frames * (alaw ? 1 : 2));
    if (!block) return 1;
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        double v = static_cast<int>(noise >> 26) - 32;   // faint noise
        const bool speech = i >= 80000 && i + 80000 < frames && (i / 800) % 3 != 2;   // 200 ms on, 100 ms off
        if (speech) v += 9000 * std::sin(2 * M_PI * 300 * static_cast<double>(i) / 8000);
        const auto s = static_cast<std::int16_t>(v);
        if (alaw) {
            (*block)[i] = LinearToALaw(s);
        } else {
            (*block)[2 * i] = static_cast<std::uint8_t>(s & 0xFF);
            (*block)[2 * i + 1] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
        }
    }
    return WriteWaveFile(path, alaw ? WAVE_FORMAT_ALAW : WAVE_FORMAT_PCM, *block) != 0 ? 0 : 1;
}

class Bench {
public:
    Bench(std::string path, bool trim, double idleSeconds, int rounds)
        : m_path(std::move(path)), m_trim(trim), m_idleSeconds(idleSeconds), m_rounds(rounds)
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    }

    void Begin()
    {
        m_dataMiB = static_cast<double>(DataBytes(m_path)) / 1048576;
        SetPrompts(&m_answers);
        if (!wxGetApp().OpenDocumentFile(m_path)) {
            std::fprintf(stderr, "cannot open %s\n", m_path.c_str());
            return Finish();
        }
        m_opened = Clock::now();
        m_timer.Start(50);
    }

    int Report() const
    {
        SetPrompts(nullptr);
        std::printf("  data %.1f MiB; window with the sound opened: peak %.1f MiB\n", m_dataMiB, m_openPeak);
        bool ok = !m_edits.empty();
        for (const Edit& e : m_edits) {
            std::printf("  %-28s %6.3f s   peak %7.1f MiB (%+.1f MiB beside the data, %+.1f MiB beside the opened window)%s\n",
                        e.name.c_str(), e.seconds, e.peak, e.peak - m_dataMiB, e.peak - m_openPeak, e.ok ? "" : "  FAILED");
            ok = ok && e.ok;
        }
        if (!m_peakReset) std::printf("  (the peak could not be reset: each figure is the peak so far)\n");
        return ok ? 0 : 1;
    }

private:
    struct Step {
        std::string name;
        int id;
        bool middleHour;
    };
    struct Edit {
        std::string name;
        double seconds, peak;
        bool ok;
    };

    void Tick()
    {
        CPelorandView* view = wxGetApp().GetView();
        if (!view || !view->GetWaveform()) return Finish();
        if (Since(m_opened) < m_idleSeconds || !view->GetWaveform()->IsSummaryReady()) {
            if (Since(m_opened) > 120) Finish();
            return;
        }
        // One step a tick, each once the window has caught up with the last
        // (its waveform summarised again), as a user's edits come.
        if (m_openPeak == 0) {
            m_openPeak = StatusMiB("VmHWM:");
            if (m_trim) {
                m_steps.push_back({"Trim Silence", ID_SOUND_TRIM_SILENCE, false});
            } else {
                for (int round = 0; round < m_rounds; ++round)
                    for (const auto& [name, id] : {std::pair{"Delete the middle hour", ID_EDIT_CLEAR},
                                                   std::pair{"Cut the middle hour", ID_EDIT_CUT},
                                                   std::pair{"Fade In the middle hour", ID_SOUND_FADE_IN},
                                                   std::pair{"Silence the middle hour", ID_SOUND_SILENCE}})
                        m_steps.push_back({name, id, true});
            }
        }
        if (m_undoNext) {
            m_undoNext = false;
            Command(ID_EDIT_UNDO);
            return;
        }
        if (m_next == m_steps.size()) return Finish();
        const Step& step = m_steps[m_next++];
        Run(step.name, step.id, step.middleHour);
        m_undoNext = true;
    }

    static void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        CMainFrame* frame = wxGetApp().GetMainFrame();
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }

    // Runs command `id` as the menu does, timed (Undo follows in the next step).
    void Run(const std::string& name, int id, bool middleHour)
    {
        CPelorandView* view = wxGetApp().GetView();
        CPelorandDoc* doc = wxGetApp().GetDocument();
        CWaveformView* wave = view->GetWaveform();
        const std::uint64_t frames = wave->GetFrames();
        const std::uint64_t hour = 3600ull * wave->GetSummary().FramesPerSecond();
        if (middleHour) wave->SetSelection({frames / 2 - hour / 2, frames / 2 + hour / 2});
        const std::string before = doc->GetWorkPath();
        m_peakReset = m_peakReset && ResetPeak();
        const auto start = Clock::now();
        Command(id);
        const double seconds = Since(start);
        m_edits.push_back({name, seconds, StatusMiB("VmHWM:"), doc->GetWorkPath() != before});
    }

    void Finish()
    {
        m_timer.Stop();
        if (CPelorandDoc* doc = wxGetApp().GetDocument()) doc->Modify(false);
        if (CMainFrame* frame = wxGetApp().GetMainFrame()) frame->Close(true);
    }

    std::string m_path;
    bool m_trim;
    double m_idleSeconds;
    int m_rounds;
    wxTimer m_timer;
    DefaultAnswers m_answers;
    Clock::time_point m_opened;
    bool m_peakReset = true;
    double m_dataMiB = 0, m_openPeak = 0;
    std::vector<Edit> m_edits;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_undoNext = false;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "make") return MakeTake(argv[2], std::atof(argv[3]), std::string(argv[4]) == "alaw");
    if (argc < 3 || (std::string(argv[2]) != "edits" && std::string(argv[2]) != "trim")) {
        std::fprintf(stderr, "usage: %s FILE edits|trim [IDLE-SECONDS]\n", argv[0]);
        return 2;
    }
    return window_bench::RunInApplication(argv, [&] {
        return Bench(argv[1], std::string(argv[2]) == "trim", argc > 3 ? std::atof(argv[3]) : 3.0,
                     argc > 4 ? std::max(1, std::atoi(argv[4])) : 1);
    });
}
