// Where the position slider's thumb is drawn after each command that moves
// it, read from the screen: the thumb must stand where the slider's value
// is, as a fresh drawing of the slider shows it. (A thumb left drawn at its
// old place passed every test of the value, and a user trusting it recorded
// over the start of the sound.) The pictures stay under <build>/screenshots.
#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <vector>

#include "tests/gui/ScreenCapture.h"
#include "tests/support/CaseNames.h"
#include "tests/record/EditTestSupport.h"
#include "tests/view/PlaybackFixture.h"
#include "view/QuietThumb.h"

using namespace playback_test;

namespace {

constexpr std::uint32_t kToneMs = 3000;

class ThumbPictureTest : public PlaybackFixture {
public:
    // What the screen shows of the slider once what is pending is painted.
    wxImage Shown(const std::string& name)
    {
        session.WaitFor([] { return false; }, std::chrono::milliseconds(350));
        const wxImage image = gui::CaptureClient(&Slider(), "slider-" + name);
        EXPECT_TRUE(image.IsOk()) << "no picture of the slider";
        return image;
    }
    // The slider drawn anew: what the screen must show for its value.
    wxImage Redrawn(const std::string& name)
    {
        Slider().Refresh();
        return Shown(name + "-redrawn");
    }
    void Restart()
    {
        session.Stop();
        StartWith(kToneMs);
        gui::ShowInCorner(session.Frame());
    }
    void PauseAfter(int ms) { edit_test::PlayAndPauseAfter(session, ms); }
};

struct Row {
    const char* name;
    bool autoRewind;
    std::function<void(ThumbPictureTest&)> before;   // puts the thumb somewhere
    std::function<void(ThumbPictureTest&)> command;  // moves it
    std::function<bool(ThumbPictureTest&)> where;   // the value it must reach
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Every command that moves the thumb, each a test of its own.
std::vector<Row> CommandRows()
{
    using T = ThumbPictureTest;
    const auto at = [](int value) { return [value](T& t) { return t.Slider().GetValue() == value; }; };
    const auto atEnd = [](T& t) { return t.Slider().GetValue() == t.Slider().GetMax(); };
    const auto drag = [](int ms) { return [ms](T& t) { t.Drag(ms); }; };
    const auto playing = [](int ms) { return [ms](T& t) { t.PlayPast(ms); }; };
    const auto paused = [](int ms) { return [ms](T& t) { t.PauseAfter(ms); }; };
    const auto command = [](int id) { return [id](T& t) { t.session.Command(id); }; };
    const auto playToEnd = [](T& t) {
        t.session.Command(ID_SOUND_PLAY);
        t.WaitUntilClosed();
    };
    const auto openAnother = [](T& t) {
        const fs::path other = WriteTone(t.folder / "other.wav", 2000);
        edit_test::Open(t.session, other);
    };
    const auto record = [](T& t) {
        edit_test::ToneFeed feed;
        ASSERT_TRUE(feed.Started());
        edit_test::RecordFor(t.session, 800);
    };

    return {
        {"stop", false, playing(1500), command(ID_SOUND_STOP), at(0)},
        {"rewind", false, paused(1500), command(ID_SOUND_REWIND), at(0)},
        {"auto-rewind", true, drag(1500), playToEnd, at(0)},
        {"end-of-play", false, drag(1500), playToEnd, atEnd},
        {"record", false, drag(1000), record, at(0)},   // Stop ends it at the start
        {"delete-before", false, paused(1500), command(ID_SOUND_DELETE_BEFORE), at(0)},
        {"delete-after", false, paused(1500), command(ID_SOUND_DELETE_AFTER), at(0)},
        {"open", false, drag(1500), openAnother, at(0)},
        {"new", false, drag(1500), command(ID_FILE_NEW), at(0)},
    };
}

class ThumbCommandTest : public ThumbPictureTest, public testing::WithParamInterface<Row> {};

}  // namespace

TEST_P(ThumbCommandTest, DrawsTheThumbWhereTheValueIs)
{
    if (!gui::HaveScreenCapture()) GTEST_SKIP() << "no screenshot tool";
    const Row& row = GetParam();
    SCOPED_TRACE(row.name);
    Restart();
    if (View().IsAutoRewind() != row.autoRewind) session.Command(ID_SETTINGS_AUTO_REWIND);
    row.before(*this);
    const wxImage before = Redrawn(std::string(row.name) + "-before");
    row.command(*this);
    EXPECT_TRUE(row.where(*this)) << "value " << Slider().GetValue();

    const wxImage shown = Shown(row.name);
    const wxImage truth = Redrawn(row.name);
    ASSERT_TRUE(shown.IsOk() && truth.IsOk() && before.IsOk());
    EXPECT_GT(gui::DifferingPixels(before, truth), 20) << "the command did not move the thumb";
    EXPECT_EQ(gui::DifferingPixels(shown, truth), 0) << "the thumb is not drawn where its value is";
    if (View().IsAutoRewind()) session.Command(ID_SETTINGS_AUTO_REWIND);
}

INSTANTIATE_TEST_SUITE_P(EveryCommandThatMovesTheThumb, ThumbCommandTest, testing::ValuesIn(CommandRows()),
                         [](const testing::TestParamInfo<Row>& info) { return test_support::CaseName(info.param.name); });

namespace {

// The slider's value as assistive technologies read it.
double AccessibleValue(wxSlider& slider)
{
    using GetAccessible = void* (*)(void*);
    using GetValueAndText = void (*)(void*, double*, char**);
    static const auto getAccessible = reinterpret_cast<GetAccessible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_accessible"));
    static const auto getValue = reinterpret_cast<GetValueAndText>(dlsym(RTLD_DEFAULT, "atk_value_get_value_and_text"));
    if (!getAccessible || !getValue) return -1;
    double value = -1;
    char* text = nullptr;
    getValue(getAccessible(slider.GetHandle()), &value, &text);
    std::free(text);
    return value;
}

}  // namespace

// While playing, the thumb follows the position without a layout of the
// window: it must look exactly as the slider draws that value, and report it.
TEST_F(ThumbPictureTest, AThumbMovedWhilePlayingLooksAndReadsAsItsValue)
{
    if (!gui::HaveScreenCapture()) GTEST_SKIP() << "no screenshot tool";
    Restart();
    const int end = Slider().GetMax();
    const int pixel = end / std::max(1, Slider().GetClientSize().x) + 1;
    const struct {
        const char* name;
        int from, to;
    } moves[] = {
        {"one-pixel", 1000, 1000 + pixel},
        {"forward", 1000, 1400},
        {"back", 2000, 1900},
        {"start-to-end", 0, end},
        {"end-to-start", end, 0},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        Slider().SetValue(move.from);
        const wxImage before = Redrawn(std::string("quiet-") + move.name + "-before");
        MoveThumbQuietly(Slider(), move.to);
        EXPECT_EQ(Slider().GetValue(), move.to);
        EXPECT_EQ(AccessibleValue(Slider()), move.to);
        const wxImage shown = Shown(std::string("quiet-") + move.name);
        const wxImage truth = Redrawn(std::string("quiet-") + move.name);
        ASSERT_TRUE(shown.IsOk() && truth.IsOk() && before.IsOk());
        EXPECT_GT(gui::DifferingPixels(before, truth), 0) << "the value did not move the thumb";
        EXPECT_EQ(gui::DifferingPixels(shown, truth), 0) << "the thumb is not drawn where its value is";
    }
}
