// Sound > Speech Level in the running application: the figures the dialog
// shows, the level it starts with and remembers, the working copy it makes
// (in the sound's own coding, at the level asked for, undoable), and the
// refusals that leave the sound, the history and the temporary folder as
// they were.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/Block.h"
#include "core/G711.h"
#include "core/SoundFiles.h"
#include "core/SpeechLevelFiles.h"
#include "document/PelorandDoc.h"
#include "document/Profile.h"
#include "document/SpeechLevelDlg.h"
#include "res/Resource.h"
#include "tests/gui/GuiHarness.h"
#include "tests/support/TestSignals.h"

namespace fs = std::filesystem;

namespace {

using test_support::Samples;

// Tone bursts, 1 s on and 1 s off: active level -14.1 dBov, activity 64 %
// (63.9 % in linear PCM; A-law's steps make the peak -9.9 dBov).
Samples Prompt()
{
    using namespace test_support;
    return Bursts(Sine(10362, 997, 1.0), Silence(1.0), 5);
}

fs::path WriteWave(const fs::path& path, const Samples& samples, int tag)
{
    const std::size_t width = tag == WAVE_FORMAT_PCM ? 2 : 1;
    std::optional<Block> block = Block::Allocate(samples.size() * width);
    EXPECT_TRUE(block);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (tag == WAVE_FORMAT_ALAW) {
            (*block)[i] = LinearToALaw(samples[i]);
        } else {
            (*block)[2 * i] = static_cast<std::uint8_t>(samples[i]);
            (*block)[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(samples[i]) >> 8);
        }
    }
    EXPECT_EQ(WriteWaveFile(path.string(), tag, *block), tag);
    return path;
}

std::set<fs::path> TempFiles()
{
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator(gui::TempFolder()))
        if (entry.path().filename().string().rfind(".PelRecord-", 0) != 0) found.insert(entry.path());
    return found;
}

// What the dialog showed when it opened.
struct Shown {
    wxString active, activity, longTerm, peak, highest, target;
    bool canNormalize = false;
};

class SpeechLevelCommandTest : public gui::AppTest {
protected:
    void SetUp() override
    {
        gui::RemoveProfile();   // the default level, not one a test before left
        AppTest::SetUp();
    }
    // Speech Level, typing `level` (none: Close) into the dialog.
    Shown Run(std::optional<wxString> level)
    {
        Shown shown;
        session.prompts.onModal = [&](wxDialog& dialog) {
            auto& box = dynamic_cast<CSpeechLevelDlg&>(dialog);
            shown = {box.GetFigureText(kSpeechLevelActiveName),   box.GetFigureText(kSpeechLevelActivityName),
                     box.GetFigureText(kSpeechLevelLongTermName), box.GetFigureText(kSpeechLevelPeakName),
                     box.GetFigureText(kSpeechLevelHighestName),  box.GetTargetText(),
                     box.FindWindow(wxID_OK)->IsEnabled()};
            if (!level) return static_cast<int>(wxID_CANCEL);
            box.SetTargetText(*level);
            return static_cast<int>(wxID_OK);
        };
        session.Command(ID_SOUND_SPEECH_LEVEL);
        session.prompts.onModal = nullptr;
        return shown;
    }
    SpeechLevel Measured()
    {
        SpeechLevel level;
        EXPECT_EQ(MeasureWaveFile(Doc().GetWorkPath(), level), CONV_OK);
        EXPECT_TRUE(level.hasSpeech);
        return level;
    }
    std::string Sound() { return gui::ReadBytes(Doc().GetWorkPath()); }
    wxString Label(int id) { return session.State(id).text.value_or(wxString()); }
};

}  // namespace

TEST_F(SpeechLevelCommandTest, ShowsTheFiguresAndNormalizesInTheSoundsOwnCodingUndoably)
{
    const fs::path user = WriteWave(folder / "prompt.wav", Prompt(), WAVE_FORMAT_ALAW);
    const std::string opened = gui::ReadBytes(user);
    OpenThroughDialog(user);
    ASSERT_TRUE(session.IsEnabled(ID_SOUND_SPEECH_LEVEL));

    const Shown shown = Run(wxString("-26"));
    EXPECT_EQ(shown.active, "-14.1 dBov");
    EXPECT_EQ(shown.activity, "64.0 %");
    EXPECT_EQ(shown.longTerm, "-16.0 dBov");
    EXPECT_EQ(shown.peak, "-9.9 dBov");
    EXPECT_EQ(shown.highest, "-4.2 dBov");
    EXPECT_EQ(shown.target, kDefaultSpeechLevel);
    EXPECT_TRUE(shown.canNormalize);
    EXPECT_TRUE(session.prompts.messages.empty());

    // A private A-law working copy at -26 dBov; the user's file stays until Save.
    const std::string normalized = Sound();
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(ReadWaveFormat(Doc().GetWorkPath()), WAVE_FORMAT_ALAW);
    EXPECT_EQ(Doc().GetFormat().wFormatTag, WAVE_FORMAT_ALAW);
    EXPECT_NEAR(Measured().activeLevel, -26.0, 0.1);
    EXPECT_EQ(normalized.size(), opened.size());
    EXPECT_EQ(gui::ReadBytes(user), opened);
    struct stat st {};
    ASSERT_EQ(::stat(Doc().GetWorkPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Label(ID_EDIT_UNDO), "&Undo Normalize\tCtrl+Z");

    session.Command(ID_EDIT_UNDO);
    EXPECT_EQ(Sound(), opened);
    EXPECT_FALSE(Doc().IsModified());
    session.Command(ID_EDIT_REDO);
    EXPECT_EQ(Sound(), normalized);

    // As loud as A-law goes without clipping (its largest step is -0.14 dBov);
    // the level typed is remembered for the next time, "max" as well.
    Run(wxString(" max "));
    EXPECT_GT(Measured().peak, -0.2);
    EXPECT_LT(Measured().activeLevel, -4.0);
    EXPECT_EQ(GetProfileString(kProfileSpeechLevel), "max");
    EXPECT_EQ(Run(std::nullopt).target, "max");

    ASSERT_TRUE(Doc().Save());
    EXPECT_EQ(gui::ReadBytes(user), Sound());
    EXPECT_EQ(ReadWaveFormat(user.string()), WAVE_FORMAT_ALAW);
}

TEST_F(SpeechLevelCommandTest, RefusalsLeaveTheSoundAsItWas)
{
    struct Case {
        const char* name;
        std::optional<wxString> level;   // none: Close
        wxString message;                // empty: nothing asked after the dialog
    };
    const Case cases[] = {
        {"closed", std::nullopt, ""},
        {"would clip", wxString("-3"),
         "Sorry, couldn't normalize the sound.\n\nThe sound would clip at -3.0 dBov; the highest level "
         "without clipping is -4.1 dBov."},
        {"no level", wxString("loud"), "Unsupported level; give dBov, for example -26, or max."},
    };
    const fs::path user = WriteWave(folder / "prompt.wav", Prompt(), WAVE_FORMAT_PCM);
    OpenThroughDialog(user);
    const std::string opened = Sound();
    const auto temp = TempFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.prompts.Clear();
        session.prompts.messageAnswers.push_back(wxOK);
        Run(c.level);
        if (c.message.empty()) {
            EXPECT_TRUE(session.prompts.messages.empty());
        } else {
            ASSERT_EQ(session.prompts.messages.size(), 1u);
            EXPECT_EQ(session.prompts.messages[0].text, c.message);
        }
        EXPECT_EQ(Sound(), opened);
        EXPECT_FALSE(Doc().IsModified());
        EXPECT_FALSE(session.IsEnabled(ID_EDIT_UNDO));
        EXPECT_EQ(TempFiles(), temp);
    }
    // A level typed is remembered even when it would clip; what is no level is not.
    EXPECT_EQ(GetProfileString(kProfileSpeechLevel, "none"), "-3");

    // Silence has nothing to normalize: the dialog says so and offers only Close.
    OpenThroughDialog(WriteWave(folder / "silence.wav", test_support::Silence(2.0), WAVE_FORMAT_PCM));
    const std::string silence = Sound();
    const Shown shown = Run(wxString("-26"));
    EXPECT_EQ(shown.active, "no active speech");
    EXPECT_EQ(shown.activity, "0.0 %");
    EXPECT_EQ(shown.longTerm, "silence");
    EXPECT_EQ(shown.highest, "");
    EXPECT_FALSE(shown.canNormalize);
    EXPECT_EQ(Sound(), silence);
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(SpeechLevelCommandTest, EnabledWithASoundAndNoRecording)
{
    EXPECT_FALSE(session.IsEnabled(ID_SOUND_SPEECH_LEVEL));   // a new document has no sound
    OpenThroughDialog(WriteWave(folder / "prompt.wav", Prompt(), WAVE_FORMAT_PCM));
    EXPECT_TRUE(session.IsEnabled(ID_SOUND_SPEECH_LEVEL));
    Doc().SetRecording(true);
    EXPECT_FALSE(session.IsEnabled(ID_SOUND_SPEECH_LEVEL));
    Doc().SetRecording(false);
}
