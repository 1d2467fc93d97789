// The window's typed devices over the real engine: what each call sends is
// seen in what the engine then answers to plain command strings, and the
// typed answers tell "not open" apart from 0.
#include <gtest/gtest.h>

#include <string>

#include "platform/mci/Mci.h"
#include "tests/gui/GuiHarness.h"
#include "view/SoundDevice.h"

namespace {

// Drives the four typed devices and checks them against the engine's answers to plain command
// strings, which Ask fetches. The first test takes each device through open, seek and close under
// its own alias. The second cuts a sound with one device, saves it, and measures the saved file
// with another.
std::string Ask(const std::string& command)
{
    std::string reply;
    MciSendString(command, &reply, nullptr);
    return reply;
}

class SoundDeviceTest : public gui::AppTest {};

}  // namespace

TEST_F(SoundDeviceTest, CommandsReachTheirAliasAndAnswersAreTyped)
{
    const std::string path = gui::WriteToneWave(folder / "two seconds.wav", 2.0).string();
    // Devices left open elsewhere would make the "not open" checks below fail.
    SoundDevice::CloseAll();
    for (const SoundDevice* device : {&SoundDevice::Player(), &SoundDevice::Recorder(), &SoundDevice::Cutter(),
                                      &SoundDevice::Measure()}) {
        const std::string alias(device->Alias());
        SCOPED_TRACE(alias);
        EXPECT_FALSE(device->IsOpen());
        EXPECT_EQ(device->ModeText(), "");
        EXPECT_EQ(device->Position(), std::nullopt) << "not open is no position, not 0";
        EXPECT_EQ(device->Length(), std::nullopt);

        const MciOpened opened = device->Open(path);
        ASSERT_EQ(opened.error, 0u);
        EXPECT_NE(opened.deviceId, 0u);
        EXPECT_EQ(Ask("status " + alias + " mode"), kMciModeStopped);
        EXPECT_TRUE(device->IsOpen());
        EXPECT_TRUE(device->IsStopped());
        // The lengths and positions that follow are expected in milliseconds, so the unit is set
        // before they are read: 2.0 s reads as 2000.
        EXPECT_EQ(device->UseMilliseconds(), 0u);
        EXPECT_EQ(device->Length(), 2000u);
        EXPECT_EQ(device->Position(), 0u);
        EXPECT_EQ(device->SeekTo(1500), 0u);
        EXPECT_EQ(Ask("status " + alias + " position"), "1500");
        EXPECT_EQ(device->PositionText(), "1500");
        EXPECT_EQ(device->Close(), 0u);
        EXPECT_FALSE(device->IsOpen());
    }
    // A failed open gives both an error and device id 0.
    const MciOpened missing = SoundDevice::Player().Open((folder / "none.wav").string());
    EXPECT_NE(missing.error, 0u);
    EXPECT_EQ(missing.deviceId, 0u);
    EXPECT_TRUE(SoundDevice::WaveaudioCan("save"));
}

// The cuts and the save write what the same command strings would.
TEST_F(SoundDeviceTest, CutsAndSaveWriteTheSoundLeft)
{
    const std::string path = gui::WriteToneWave(folder / "cut.wav", 2.0).string();
    const SoundDevice& snd2 = SoundDevice::Cutter();
    struct Row {
        const char* name;
        unsigned long (SoundDevice::*cut)(std::string_view) const;
        unsigned expectedMs;
    };
    // Cutting a 2000 ms sound at 500 leaves 1500 ms when the part before goes, and 500 ms when the
    // part after goes. The member pointer lets both cuts share one loop.
    for (const Row& row :
         {Row{"before", &SoundDevice::DeleteBefore, 1500}, Row{"after", &SoundDevice::DeleteAfter, 500}}) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(snd2.Open(path).error, 0u);
        EXPECT_EQ((snd2.*row.cut)("500"), 0u);
        const std::string saved = (folder / (std::string(row.name) + ".wav")).string();
        EXPECT_EQ(snd2.Save(saved), 0u);
        snd2.Close();
        // Opening the saved file with a second device makes the length come from what was written,
        // not from the cutter's own state.
        ASSERT_EQ(SoundDevice::Measure().Open(saved).error, 0u);
        SoundDevice::Measure().UseMilliseconds();
        EXPECT_EQ(SoundDevice::Measure().Length(), row.expectedMs);
        SoundDevice::Measure().Close();
    }
    // Both cuts started from this same file, and its length is still 2000 ms at the end: they
    // changed only the opened sound, and the refused cut removed nothing.
    ASSERT_EQ(snd2.Open(path).error, 0u);
    EXPECT_NE(snd2.DeleteBefore(""), 0u) << "no position is an error, not a cut of everything";
    snd2.UseMilliseconds();
    EXPECT_EQ(snd2.Length(), 2000u);
    snd2.Close();
}
