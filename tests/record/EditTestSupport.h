#pragma once
// What the recording and deleting tests share: a tone played into the
// microphone's feed, a recording run to a recorded length while the test
// looks on, playback paused at a position, and wave contents as samples.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "app/PelorandApp.h"
#include "core/Block.h"
#include "core/G711.h"
#include "core/SoundFiles.h"
#include "document/FormatChooser.h"
#include "document/PelorandDoc.h"
#include "platform/mci/Mci.h"
#include "res/Menus.h"
#include "res/Resource.h"
#include "tests/gui/GuiHarness.h"
#include "tests/gui/ViewTestAccess.h"
#include "tests/support/ChildProcess.h"
#include "view/PelorandView.h"

namespace edit_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr int kRate = 8000;
inline constexpr double kFedToneHz = 1000;   // what the microphone hears
inline constexpr double kOldToneHz = 440;    // what gui::WriteToneWave writes

// The reply of a status query sent straight to the engine.
inline int AskNumber(const std::string& command)
{
    std::string reply;
    MciSendString(command, &reply, nullptr);
    return std::atoi(reply.c_str());
}

inline std::string Ask(const std::string& command)
{
    std::string reply;
    MciSendString(command, &reply, nullptr);
    return reply;
}

// A minute of the fed tone as raw PCM, for a player.
inline fs::path WriteFedTone()
{
    const fs::path raw = gui::TestFolder() / "fed-tone.raw";
    std::ofstream out(raw, std::ios::binary);
    for (int i = 0; i < 60 * kRate; ++i) {
        const auto s = static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * kFedToneHz * i / kRate));
        out.put(static_cast<char>(s & 0xFF)).put(static_cast<char>((s >> 8) & 0xFF));
    }
    return raw;
}

// A steady tone played into the sink the default source listens to, from
// construction until Stop or destruction.
class ToneFeed : public test_support::ChildProcess {
public:
    ToneFeed()
        : ChildProcess({"pacat", "--playback", "--device=pel_mic_feed", "--format=s16le", "--rate=8000",
                        "--channels=1", "--raw", "--latency-msec=20", WriteFedTone().string()})
    {
    }
};

// Runs the Record command until "sndtemp" has recorded `recordMs` past where
// it began, then gives Stop as a user would. `whileRecording` runs once,
// inside the running recording. Returns when the command has returned.
inline void RecordFor(gui::AppSession& session, int recordMs,
                      const std::function<void()>& whileRecording = {})
{
    const auto limit = std::chrono::steady_clock::now() + 20s;
    bool started = false, stopped = false, looked = false;
    const int from = ViewTestAccess::PositionSlider(*session.View())->GetValue();   // where it records from
    wxTimer watcher;
    watcher.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (stopped) return;
        if (!started) {
            if (Ask("status sndtemp mode") != kMciModeRecording) return;
            started = true;
        }
        if (!looked && whileRecording) {
            looked = true;
            whileRecording();
        }
        if (AskNumber("status sndtemp position") >= from + recordMs ||
            std::chrono::steady_clock::now() > limit) {
            stopped = true;
            session.QueueCommand(ID_SOUND_STOP);
        }
    });
    watcher.Start(20);
    session.Command(ID_SOUND_RECORD);
    watcher.Stop();
    EXPECT_TRUE(std::chrono::steady_clock::now() <= limit) << "the recording never reached its length";
}

// Plays from the slider until the device has played past `ms`, then pauses;
// returns the paused device's position.
inline int PlayAndPauseAfter(gui::AppSession& session, int ms)
{
    session.Command(ID_SOUND_PLAY);
    EXPECT_TRUE(session.WaitFor([&] { return AskNumber("status snd position") >= ms; }, 15s));
    session.Command(ID_SOUND_PAUSE);
    EXPECT_EQ(Ask("status snd mode"), kMciModePaused);
    return AskNumber("status snd position");
}

struct Wave {
    WAVEFORMATEX format{};
    std::vector<std::uint8_t> bytes;   // the data chunk as stored
    std::vector<std::int16_t> samples; // decoded to linear
    int LengthMs() const { return static_cast<int>(samples.size() * 1000 / kRate); }
};

inline Wave ReadWave(const fs::path& path)
{
    Wave wave;
    if (ReadWaveFormat(path.string(), &wave.format) == 0) return wave;
    auto data = ReadWaveData(path.string());
    if (!data) return wave;
    wave.bytes.assign(data->data(), data->data() + data->size());
    const int tag = wave.format.wFormatTag;
    if (tag == WAVE_FORMAT_PCM) {
        for (std::size_t i = 0; i + 1 < wave.bytes.size(); i += 2)
            wave.samples.push_back(static_cast<std::int16_t>(wave.bytes[i] | (wave.bytes[i + 1] << 8)));
    } else {
        for (std::uint8_t b : wave.bytes)
            wave.samples.push_back(tag == WAVE_FORMAT_ALAW ? ALawToLinear(b) : MuLawToLinear(b));
    }
    return wave;
}

// Power of one frequency in samples [at, at + n).
inline double PowerAt(const std::vector<std::int16_t>& s, std::size_t at, std::size_t n, double hz)
{
    const double w = 2 * M_PI * hz / kRate;
    double re = 0, im = 0;
    for (std::size_t i = 0; i < n && at + i < s.size(); ++i) {
        re += s[at + i] * std::cos(w * i);
        im += s[at + i] * std::sin(w * i);
    }
    return re * re + im * im;
}

// Share of the 100 ms windows in [fromMs, toMs) where `hz` stands out far
// above the other tone.
inline double ShareDominatedBy(const std::vector<std::int16_t>& s, int fromMs, int toMs, double hz,
                               double other)
{
    int windows = 0, dominated = 0;
    for (int ms = fromMs; ms + 100 <= toMs; ms += 100) {
        const std::size_t at = static_cast<std::size_t>(ms) * kRate / 1000;
        if (at + 800 > s.size()) break;
        ++windows;
        if (PowerAt(s, at, 800, hz) > 100 * (PowerAt(s, at, 800, other) + 1)) ++dominated;
    }
    return windows ? static_cast<double>(dominated) / windows : 0.0;
}

// Bytes [fromMs, toMs) of a data chunk of `bytesPerMs`.
inline std::vector<std::uint8_t> Stretch(const std::vector<std::uint8_t>& bytes, int fromMs, int toMs,
                                         int bytesPerMs)
{
    const auto from = std::min(bytes.size(), static_cast<std::size_t>(fromMs) * bytesPerMs);
    const auto to = std::min(bytes.size(), static_cast<std::size_t>(toMs) * bytesPerMs);
    return {bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to)};
}

// The program's temporary files ("Pel..." in its temporary folder).
inline std::vector<fs::path> TempFiles()
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(gui::TempFolder()))
        if (entry.path().filename().string().rfind("Pel", 0) == 0) found.push_back(entry.path());
    return found;
}

// A PCM sound of `ms` in which no two samples are equal.
inline fs::path WriteRampWave(const fs::path& path, int ms)
{
    const std::size_t frames = static_cast<std::size_t>(ms) * kRate / 1000;
    std::optional<Block> block = Block::Allocate(frames * 2);
    EXPECT_TRUE(block);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto s = static_cast<std::uint16_t>(i * 7);
        (*block)[2 * i] = static_cast<std::uint8_t>(s & 0xFF);
        (*block)[2 * i + 1] = static_cast<std::uint8_t>(s >> 8);
    }
    fs::create_directories(path.parent_path());
    EXPECT_NE(WriteWaveFile(path.string(), WAVE_FORMAT_PCM, *block), 0);
    return path;
}

// File > Convert to the standard format of `tag`, chosen in the dialog.
inline void ConvertTo(gui::AppSession& session, int tag)
{
    session.prompts.onModal = [tag](wxDialog& dialog) {
        WAVEFORMATEX format{};
        GetDefaultFormat(format, tag);
        EXPECT_TRUE(dynamic_cast<CFormatChooserDlg&>(dialog).SelectFormat(format));
        return static_cast<int>(wxID_OK);
    };
    session.Command(ID_FILE_CONVERT);
    session.prompts.onModal = nullptr;
}

inline void Open(gui::AppSession& session, const fs::path& path)
{
    ASSERT_NE(session.App().OpenDocumentFile(path.string()), nullptr) << path;
    session.Pump();
}

// Removes the open document's file, as if it went away while open, and
// returns the error the engine now gives for opening it.
inline unsigned long RemoveWhileOpen(const fs::path& path)
{
    fs::remove(path);
    return MciSendString("open " + MciQuotePath(path.string()) + " type waveaudio alias probe", nullptr, nullptr);
}

}  // namespace edit_test
