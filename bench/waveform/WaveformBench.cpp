// What the waveform costs: building the summary of an hour of 8 kHz sound in
// each coding (medians of several runs), and a full redraw of a 3-hour sound
// at the size the window gives the view, whole and zoomed in, in a real
// window on the display.
//   pel-bench-waveform <work folder> [runs]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "core/Block.h"
#include "core/G711.h"
#include "core/SoundFiles.h"
#include "core/SoundSummary.h"
#include "view/WaveformView.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Speech-like: a tone whose loudness wanders, so no block is like the next.
bool WriteSound(const std::string& path, int tag, double hours)
{
    const auto frames = static_cast<std::size_t>(hours * 3600 * 8000);
    const std::size_t width = tag == WAVE_FORMAT_PCM ? 2 : 1;
    std::optional<Block> block = Block::Allocate(frames * width);
    if (!block) return false;
    for (std::size_t i = 0; i < frames; ++i) {
        const double loudness = 0.5 + 0.5 * std::sin(i / 9000.0) * std::sin(i / 1700.0);
        const auto s = static_cast<std::int16_t>(20000 * loudness * std::sin(i * 0.37));
        if (tag == WAVE_FORMAT_PCM) {
            (*block)[2 * i] = static_cast<std::uint8_t>(s & 0xFF);
            (*block)[2 * i + 1] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
        } else {
            (*block)[i] = tag == WAVE_FORMAT_ALAW ? LinearToALaw(s) : LinearToMuLaw(s);
        }
    }
    return WriteWaveFile(path, tag, *block) != 0;
}

class StillOwner final : public IWaveformOwner {
public:
    void OnWaveformSeekBegin() override {}
    void OnWaveformSeek(std::uint32_t) override {}
    void OnWaveformSeekEnd() override {}
    WaveformPosition GetWaveformPosition() override { return {}; }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: pel-bench-waveform <work folder> [runs]\n");
        return 2;
    }
    const std::filesystem::path work = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::filesystem::create_directories(work);

    struct Coding {
        const char* name;
        int tag;
    };
    for (const Coding coding : {Coding{"PCM", WAVE_FORMAT_PCM}, Coding{"A-law", WAVE_FORMAT_ALAW},
                                Coding{"mu-law", WAVE_FORMAT_MULAW}}) {
        const std::string path = (work / (std::string("hour-") + coding.name + ".wav")).string();
        if (!std::filesystem::exists(path) && !WriteSound(path, coding.tag, 1.0)) return 1;
        std::vector<double> ms;
        BuildSoundSummary(path);   // the file in the page cache, as after it was opened
        for (int r = 0; r < runs; ++r) {
            const auto start = Clock::now();
            const auto summary = BuildSoundSummary(path);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (!summary || summary->Frames() != 3600u * 8000) return 1;
        }
        std::printf("summary of an hour, %s: median %.1f ms (of %d runs)\n", coding.name, Median(ms), runs);
    }

    const std::string threeHours = (work / "three-hours.wav").string();
    if (!std::filesystem::exists(threeHours) && !WriteSound(threeHours, WAVE_FORMAT_ALAW, 3.0)) return 1;

    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->OnInitGui()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
        StillOwner owner;
        // The size the form gives it (232 x 86 dialog units).
        const wxSize size = frame->ConvertDialogToPixels(wxSize(232, 86));
        auto* wave = new CWaveformView(frame, wxID_ANY, wxRect(wxPoint(0, 0), size), owner);
        frame->SetClientSize(size);
        frame->Show();
        wave->ShowSound(threeHours, true);
        const auto limit = Clock::now() + std::chrono::seconds(30);
        while (!wave->IsSummaryReady() && Clock::now() < limit) {
            wxTheApp->Yield(true);
            wxTheApp->ProcessPendingEvents();
        }
        if (!wave->IsSummaryReady()) return 1;
        struct Zoom {
            const char* name;
            int steps;
        };
        for (const Zoom zoom : {Zoom{"whole", 0}, Zoom{"a minute", 0}, Zoom{"single samples", 40}}) {
            wave->ZoomFit();
            if (std::string(zoom.name) == "a minute")
                while (wave->GetFramesPerPixel() * wave->GetWaveArea().width > 60 * 8000) wave->ZoomAt(2, 0);
            for (int i = 0; i < zoom.steps; ++i) wave->ZoomAt(2, wave->GetWaveArea().width / 2);
            wave->Update();
            std::vector<double> ms;
            for (int r = 0; r < 4 * runs; ++r) {
                // Each run shows a different part, so nothing drawn is reused.
                wave->ScrollByPixels(r % 2 ? -3 : 3);
                const auto start = Clock::now();
                wave->ZoomAt(1, 0);   // the whole view drawn afresh
                wave->Update();
                ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            std::printf("full redraw of a 3-hour sound, %dx%d pixels, %s in view: median %.2f ms\n", size.x,
                        size.y, zoom.name, Median(ms));
        }
        frame->Destroy();
    }
    wxEntryCleanup();
    return 0;
}
