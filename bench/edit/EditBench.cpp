// The real window program editing a long sound, as a user does it: the
// peak memory while recording over its middle with the Record command (a
// tone fed into the default source), and while deleting before and after
// its middle (Play from the middle, Pause, Delete; Undo in between), beside
// the size of its data. The peak is taken afresh for each edit, so that
// each figure is that edit's own.
//   pel-bench-edit FILE [RECORD-SECONDS [IDLE-SECONDS [at-once]]]   (default
//       5 s of recording; IDLE-SECONDS left alone after opening and after each
//       edit, default 3, so that the waveform's summary is built beside;
//       "at-once" posts Record in the same pass as the thumb moves, before
//       the waveform's line has followed it)
// The sounds are those bench/open makes (pel-bench-open make ...).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/slider.h>
#include <wx/timer.h>

#include "app/PelorandApp.h"
#include "bench/WindowBench.h"
#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "platform/mci/Mci.h"
#include "res/Resource.h"
#include "view/PelorandView.h"

namespace {

using window_bench::DataBytes;
using window_bench::ResetPeak;
using window_bench::StatusMiB;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string Ask(const std::string& command)
{
    std::string reply;
    MciSendString(command, &reply, nullptr);
    return reply;
}

class Bench {
public:
    Bench(std::string path, double recordSeconds, double idleSeconds, bool atOnce)
        : m_path(std::move(path)), m_recordSeconds(recordSeconds), m_idleSeconds(idleSeconds), m_atOnce(atOnce)
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    }

    void Begin()
    {
        m_dataMiB = static_cast<double>(DataBytes(m_path)) / 1048576;
        if (!wxGetApp().OpenDocumentFile(m_path)) {
            std::fprintf(stderr, "cannot open %s\n", m_path.c_str());
            Finish();
            return;
        }
        const char* tmp = std::getenv("TMPDIR");
        m_feed = window_bench::StartToneFeed(tmp && *tmp ? tmp : "/tmp");
        Enter(Phase::Opened);
        m_timer.Start(50);
    }

    int Report() const
    {
        if (!m_peakReset) std::fprintf(stderr, "the peak could not be reset: each figure is the peak so far\n");
        std::printf("  data %.1f MiB; window with the sound opened: peak %.1f MiB (%+.1f MiB beside the data)\n",
                    m_dataMiB, m_openPeak, m_openPeak - m_dataMiB);
        if (m_atOnce) std::printf("  (Record posted as the thumb moved, the waveform's line still elsewhere)\n");
        if (!m_summaryReady) std::printf("  (recorded before the waveform's summary of the sound was built)\n");
        for (const Edit& e : m_edits)
            std::printf("  %s: peak %.1f MiB (%+.1f MiB beside the data, %+.1f MiB beside the opened window)%s\n",
                        e.name, e.peak, e.peak - m_dataMiB, e.peak - m_openPeak, e.ok ? "" : " FAILED");
        if (m_edits.size() < 3 || !m_edits[0].ok || !m_edits[1].ok || !m_edits[2].ok) {
            std::fprintf(stderr, "not every edit was made\n");
            return 1;
        }
        return 0;
    }

private:
    enum class Phase {
        Opened,
        ThumbMoved, StartRecording, Recording, Stopping,
        PlayForDelete, PauseForDelete, Paused, Deleting,
        Undoing,
        Done
    };
    struct Edit {
        const char* name;
        double peak;
        bool ok;
    };

    static void Post(int id) { window_bench::PostCommand(id); }

    void Enter(Phase phase)
    {
        m_phase = phase;
        m_since = Clock::now();
    }

    // The slider's thumb at the middle of the sound, where Play, Record and
    // the cuts start from.
    bool ThumbToMiddle()
    {
        CPelorandView* view = wxGetApp().GetView();
        auto* slider = view && view->GetForm()
                           ? dynamic_cast<wxSlider*>(view->GetForm()->FindWindow(IDC_SLIDER_POSITION))
                           : nullptr;
        if (!slider || view->GetLength() == 0) return false;
        m_length = view->GetLength();
        slider->SetValue(static_cast<int>(m_length / 2));
        return view->GetSliderPosition() == static_cast<int>(m_length / 2);
    }

    void EndEdit(const char* name, bool ok)
    {
        m_edits.push_back({name, StatusMiB("VmHWM:"), ok});
        m_peakReset = m_peakReset && ResetPeak();
    }

    bool TimedOut(double seconds) const { return Since(m_since) > seconds; }

    void Tick()
    {
        CPelorandDoc* doc = wxGetApp().GetDocument();
        CPelorandView* view = wxGetApp().GetView();
        if (!doc || !view) return Finish();
        switch (m_phase) {
        case Phase::Opened:
            if (Since(m_since) < m_idleSeconds) return;
            m_openPeak = StatusMiB("VmHWM:");
            m_peakReset = m_peakReset && ResetPeak();
            if (!ThumbToMiddle()) return Finish();
            Enter(Phase::ThumbMoved);
            if (!m_atOnce) return;
            [[fallthrough]];
        case Phase::ThumbMoved:
            // Record after the window caught up with the thumb, as it has
            // when a user drags it: the waveform's line stands there too.
            if (!m_atOnce && view->GetWaveform() && view->GetWaveform()->GetPosition() != m_length / 2) {
                if (TimedOut(20)) Finish();
                return;
            }
            m_summaryReady = view->GetWaveform() && view->GetWaveform()->IsSummaryReady();
            m_workBefore = doc->GetWorkPath();
            Post(ID_SOUND_RECORD);
            Enter(Phase::StartRecording);
            return;
        case Phase::StartRecording:
            if (Ask("status sndtemp mode") != kMciModeRecording) {
                if (TimedOut(20)) Finish();
                return;
            }
            Enter(Phase::Recording);
            return;
        case Phase::Recording:
            if (Since(m_since) < m_recordSeconds) return;
            m_recordedTo = std::atol(Ask("status sndtemp position").c_str());
            Post(ID_SOUND_STOP);
            Enter(Phase::Stopping);
            return;
        case Phase::Stopping:
            if (doc->IsRecording() && !TimedOut(60)) return;
            if (Since(m_since) < m_idleSeconds) return;
            // Recorded over the middle: as long as before, in a new working copy.
            EndEdit("recording over the middle",
                    !doc->IsRecording() && doc->GetWorkPath() != m_workBefore && view->GetLength() == m_length &&
                        m_recordedTo > static_cast<long>(m_length / 2));
            m_deleteCommand = ID_SOUND_DELETE_BEFORE;
            Enter(Phase::PlayForDelete);
            return;
        case Phase::PlayForDelete:
            if (!ThumbToMiddle()) return Finish();
            Post(ID_SOUND_PLAY);
            Enter(Phase::PauseForDelete);
            return;
        case Phase::PauseForDelete:
            if (std::atol(Ask("status snd position").c_str()) <= static_cast<long>(m_length / 2)) {
                if (TimedOut(20)) Finish();
                return;
            }
            Post(ID_SOUND_PAUSE);
            Enter(Phase::Paused);
            return;
        case Phase::Paused:
            if (Ask("status snd mode") != kMciModePaused) {
                if (TimedOut(20)) Finish();
                return;
            }
            m_cutAt = std::atol(Ask("status snd position").c_str());
            m_workBefore = doc->GetWorkPath();
            Post(m_deleteCommand);
            Enter(Phase::Deleting);
            return;
        case Phase::Deleting: {
            const bool changed = doc->GetWorkPath() != m_workBefore;
            if (!changed && !TimedOut(60)) return;
            if (Since(m_since) < m_idleSeconds) return;
            // What stays is the part before or after the place of the pause.
            const bool before = m_deleteCommand == ID_SOUND_DELETE_BEFORE;
            const long kept = before ? static_cast<long>(m_length) - m_cutAt : m_cutAt;
            const long length = view->GetLength();
            EndEdit(before ? "Delete Before the middle" : "Delete After the middle",
                    changed && m_cutAt > 0 && std::labs(length - kept) <= 1);
            if (!before) {
                Enter(Phase::Done);
                return Finish();
            }
            Post(ID_EDIT_UNDO);
            Enter(Phase::Undoing);
            return;
        }
        case Phase::Undoing:
            if (view->GetLength() != m_length) {
                if (TimedOut(20)) Finish();
                return;
            }
            m_peakReset = m_peakReset && ResetPeak();
            m_deleteCommand = ID_SOUND_DELETE_AFTER;
            Enter(Phase::PlayForDelete);
            return;
        case Phase::Done: return;
        }
    }

    void Finish()
    {
        m_timer.Stop();
        window_bench::StopToneFeed(m_feed);
        if (CPelorandDoc* doc = wxGetApp().GetDocument()) doc->Modify(false);
        if (CMainFrame* frame = wxGetApp().GetMainFrame()) frame->Close(true);
    }

    std::string m_path;
    double m_recordSeconds, m_idleSeconds;
    bool m_atOnce;
    wxTimer m_timer;
    Phase m_phase = Phase::Opened;
    Clock::time_point m_since;
    pid_t m_feed = -1;
    bool m_peakReset = true;
    bool m_summaryReady = true;
    double m_dataMiB = 0, m_openPeak = 0;
    std::uint32_t m_length = 0;
    std::string m_workBefore;
    long m_recordedTo = 0, m_cutAt = 0;
    int m_deleteCommand = 0;
    std::vector<Edit> m_edits;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RECORD-SECONDS [IDLE-SECONDS [at-once]]]\n", argv[0]);
        return 2;
    }
    return window_bench::RunInApplication(argv, [&] {
        return Bench(argv[1], argc > 2 ? std::atof(argv[2]) : 5.0, argc > 3 ? std::atof(argv[3]) : 3.0,
                     argc > 4 && std::string(argv[4]) == "at-once");
    });
}
