// The time texts and the same-second rule, and the three panes of the
// running application at rest, without a sound and while recording.
#include "tests/view/PlaybackFixture.h"
#include "view/TimeText.h"

using namespace playback_test;

// Checks the time texts as plain functions over tables of rows, then in the three panes of a
// running session. The fixture tests open a sound of a given length in milliseconds, move the
// slider or send device commands, and compare what the panes show. The cut tenths and the
// same-second rule from the tables return there as pane texts.
TEST(TimeTextTest, MinutesSecondsAndTruncatedTenths)
{
    struct Row {
        std::uint32_t milliseconds;
        const char* withTenths;
        const char* wholeSeconds;
    };
    const Row rows[] = {
        {0, "00:00.0", "00:00.0"},
        {61234, "01:01.2", "01:01.0"},
        {59999, "00:59.9", "00:59.0"},
        {1999, "00:01.9", "00:01.0"},
        {6000000, "100:00.0", "100:00.0"},
        {4294967295u, "71582:47.2", "71582:47.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.milliseconds);
        EXPECT_EQ(TimeTextWithTenths(row.milliseconds), row.withTenths);
        EXPECT_EQ(TimeTextWholeSeconds(row.milliseconds), row.wholeSeconds);
    }
}

TEST(TimeTextTest, WholeSecondsReplaceThePaneOnlyForAnotherSecond)
{
    struct Row {
        const char* shown;
        const char* next;
        bool written;
    };
    // An empty pane and an identical text both count as a write; only other tenths within the same
    // second are held back. The rows with 100 minutes rule out comparing a fixed five characters:
    // "100:1" is the same in 100:12.3 and 100:13.0, yet the second differs.
    const Row rows[] = {
        {"", "00:12.0", true},
        {"00:12.3", "00:12.0", false},   // the tenths of a drag or pause stay
        {"00:12.0", "00:12.0", true},
        {"00:12.3", "00:13.0", true},
        {"00:12.3", "01:12.0", true},
        {"100:12.3", "100:12.0", false},  // three minute digits
        {"100:12.3", "100:13.0", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.shown) + " -> " + row.next);
        EXPECT_EQ(WholeSecondsChangesPane(row.shown, row.next), row.written);
    }
}

namespace {

class PositionDisplayTest : public PlaybackFixture {
protected:
    void ExpectPanes(const char* mode, const char* position, const char* length)
    {
        EXPECT_EQ(session.PaneText(ID_INDICATOR_MODE), mode);
        EXPECT_EQ(session.PaneText(ID_INDICATOR_POSITION), position);
        EXPECT_EQ(session.PaneText(ID_INDICATOR_LENGTH), length);
    }
};

}  // namespace

TEST_F(PositionDisplayTest, ANewDocumentShowsThreeEmptyPanesAnOpenedOneItsPlaceAndLength)
{
    StartWith(2250);
    ExpectPanes(kMciModeStopped, "00:00.0", "00:02.2");
    EXPECT_TRUE(Slider().IsEnabled());
    EXPECT_EQ(Slider().GetMax(), 2250);

    session.Command(ID_FILE_NEW);
    ExpectPanes("", "", "");
    EXPECT_FALSE(Slider().IsEnabled());
}

TEST_F(PositionDisplayTest, AnEarlierTenthStaysUntilTheSecondChanges)
{
    StartWith(3000);
    Drag(1234);
    EXPECT_EQ(session.PaneText(ID_INDICATOR_POSITION), "00:01.2");
    // 1900 ms gives 00:01.0, the same second as 00:01.2, so the pane is left alone; 2100 ms then
    // writes 00:02.0, without its own tenth.
    MoveThumb(1900);   // same second: the tenth shown stays
    EXPECT_EQ(session.PaneText(ID_INDICATOR_POSITION), "00:01.2");
    MoveThumb(2100);
    EXPECT_EQ(session.PaneText(ID_INDICATOR_POSITION), "00:02.0");
}

TEST_F(PositionDisplayTest, WhileRecordingTheLengthShowsTenthsOverOldSoundAndWholeSecondsAtItsEnd)
{
    StartWith(2250);
    // The alias is fixed, so each call needs the previous device closed. The reply to "open" is
    // the device id as text, which the view is given because the test opens the device itself.
    const auto record = [&](int from) {
        ASSERT_EQ(View().SendMci("open " + MciQuotePath(wave.string()) + " type waveaudio alias sndtemp",
                                 reply), 0u);
        View().SetOpenDevice(static_cast<std::uint32_t>(std::atoi(reply.c_str())));
        ASSERT_EQ(View().SendMci("record sndtemp from " + std::to_string(from) + " overwrite", reply), 0u);
        ASSERT_EQ(Ask("status sndtemp mode"), kMciModeRecording);
    };

    // Recording from 0 overwrites old sound, so the length stays 2250 ms and keeps its tenths.
    record(0);
    EXPECT_EQ(session.PaneText(ID_INDICATOR_LENGTH), "00:02.2");
    EXPECT_EQ(session.PaneText(ID_INDICATOR_MODE), kMciModeRecording);
    Ask("close sndtemp");

    // From the end the sound grows while it is read, so only the second and the ".0" are checked.
    record(2250);
    const wxString atEnd = session.PaneText(ID_INDICATOR_LENGTH);
    EXPECT_TRUE(atEnd.StartsWith("00:02.") && atEnd.EndsWith(".0")) << atEnd;
    Ask("close sndtemp");
    View().SetOpenDevice(0);
}
