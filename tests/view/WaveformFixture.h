#pragma once
// What the waveform's window tests share: a wave file written from samples,
// and the running window's waveform and position slider with a sound opened
// and summarised.

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/Block.h"
#include "core/G711.h"
#include "core/SoundFiles.h"
#include "tests/record/EditTestSupport.h"

namespace waveform_test {

using namespace edit_test;

// `samples` written as a wave file in the coding `tag` (PCM, A-law or mu-law).
inline fs::path WriteSamples(const fs::path& path, const std::vector<std::int16_t>& samples,
                             int tag = WAVE_FORMAT_PCM)
{
    const std::size_t width = tag == WAVE_FORMAT_PCM ? 2 : 1;
    std::optional<Block> block = Block::Allocate(samples.size() * width);
    EXPECT_TRUE(block);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (tag == WAVE_FORMAT_PCM) {
            (*block)[2 * i] = static_cast<std::uint8_t>(samples[i] & 0xFF);
            (*block)[2 * i + 1] = static_cast<std::uint8_t>((samples[i] >> 8) & 0xFF);
        } else {
            (*block)[i] = tag == WAVE_FORMAT_ALAW ? LinearToALaw(samples[i]) : LinearToMuLaw(samples[i]);
        }
    }
    fs::create_directories(path.parent_path());
    EXPECT_NE(WriteWaveFile(path.string(), tag, *block), 0);
    return path;
}

class WaveformWindowTest : public gui::AppTest {
protected:
    CWaveformView& Wave() { return *View().GetWaveform(); }
    wxSlider& Slider() { return *ViewTestAccess::PositionSlider(View()); }

    void OpenSound(const fs::path& path)
    {
        Open(session, path);
        ASSERT_TRUE(session.WaitFor([&] { return Wave().IsSummaryReady(); }));
    }
};

}  // namespace waveform_test
