#pragma once
// The running application with a short test sound open, and the steps the
// playback and position tests drive it with.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/slider.h>

#include "core/Block.h"
#include "core/SoundFiles.h"
#include "document/MainFrame.h"
#include "res/Resource.h"
#include "tests/gui/GuiHarness.h"
#include "tests/gui/ViewTestAccess.h"
#include "view/PelorandView.h"

namespace playback_test {

namespace fs = std::filesystem;

// A PCM tone of `milliseconds` written by the core, as a document would hold it.
inline fs::path WriteTone(const fs::path& path, std::uint32_t milliseconds)
{
    const std::size_t frames = milliseconds * 8;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / 8000));
        bytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xFF));
    }
    fs::create_directories(path.parent_path());
    const std::optional<Block> block = Block::CopyOf(bytes);
    EXPECT_TRUE(block);
    EXPECT_EQ(WriteWaveFile(path.string(), 1, *block), 1);
    return path;
}

// Public, so that the tests' tables of steps can drive it.
class PlaybackFixture : public testing::Test {
public:
    // Starts the application with `milliseconds` of tone open.
    void StartWith(std::uint32_t milliseconds, const std::string& name = "tone.wav")
    {
        folder = gui::MakeFolder("playback");
        wave = WriteTone(folder / name, milliseconds);
        ASSERT_TRUE(session.Start({wave.string()}));
        session.prompts.Clear();
        ASSERT_TRUE(View().CanPlay());
        ASSERT_EQ(View().GetLength(), milliseconds);
    }
    void TearDown() override
    {
        if (session.IsRunning()) {
            std::string reply;
            View().SendMci("close all", reply);
            View().SetOpenDevice(0);
        }
        session.Stop();
    }

    CPelorandView& View() { return *session.View(); }
    wxSlider& Slider() { return *ViewTestAccess::PositionSlider(View()); }

    std::string Ask(const std::string& command)
    {
        std::string reply;
        View().SendMci(command, reply);
        return reply;
    }
    bool DeviceOpen() { return View().GetOpenDevice() != 0; }
    bool TimerRunning() { return ViewTestAccess::PlayTimerRunning(View()); }
    int AskPosition() { return std::atoi(Ask("status snd position").c_str()); }

    // The thumb dragged to `position`, as the slider reports a drag.
    void Drag(int position)
    {
        gui::DragSlider(Slider(), position);
        session.Pump();
    }
    // The thumb moved by a key or a click beside it: no drag event.
    void MoveThumb(int position)
    {
        Slider().SetValue(position);
        session.Pump();
    }
    // Plays until the device has reached `position`.
    void PlayPast(int position)
    {
        session.Command(ID_SOUND_PLAY);
        ASSERT_TRUE(session.WaitFor([&] { return AskPosition() >= position; }));
        session.Pump();
    }
    void WaitUntilClosed()
    {
        ASSERT_TRUE(session.WaitFor([&] { return !DeviceOpen(); }));
    }
    // Once no device is open, timer 1 stops at its next tick.
    void WaitForTimerToStop() { EXPECT_TRUE(session.WaitFor([&] { return !TimerRunning(); })); }

    gui::AppSession& session = gui::AppSession::Get();
    fs::path folder;
    fs::path wave;
    std::string reply;
};

}  // namespace playback_test
