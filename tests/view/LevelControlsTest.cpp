// The level columns of the view: against the private sound server (default
// source, labels, sliders both ways, live meters) and against a scripted
// mixer device (meter values, start-up bindings, metering, no mixer at all).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <chrono>

#include <wx/settings.h>

#include "core/LevelScale.h"
#include "document/AccessibleText.h"
#include "tests/gui/ScreenCapture.h"
#include "view/AccessibleNames.h"
#include "document/MainFrame.h"
#include "document/Profile.h"
#include "tests/doubles/ScriptedMixer.h"
#include "res/Resource.h"
#include "tests/gui/GuiHarness.h"
#include "tests/gui/ViewTestAccess.h"
#include "tests/gui/WindowSessionTest.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedLines.h"
#include "tests/support/SoundServer.h"
#include "view/PelorandView.h"

namespace fs = std::filesystem;
using gui::AppSession;
using namespace test_support;

namespace {

// Sends the frame a made-up activation event. ProcessWindowEvent runs the handlers before it
// returns, so a test can check their effect on the next line, without a window manager that really
// moves the focus.
void Activate(CMainFrame* frame, bool active)
{
    wxActivateEvent event(wxEVT_ACTIVATE, active, frame->GetId());
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}

class LevelControlsTest : public gui::ServerWindowTest {
protected:
    // The view's own mixer value of a control.
    DWORD Value(DWORD control)
    {
        // Starts at 0 so that a failed read still returns a defined number. The failure is
        // recorded with EXPECT because the ASSERT macros only compile in functions that return
        // void.
        DWORD value = 0;
        EXPECT_TRUE(ViewTestAccess::Mixer(*view).GetControlValue(control, &value));
        return value;
    }
};

TEST_F(LevelControlsTest, WithoutAStoredSourceTheDefaultInputIsFollowedAndTheLabelsNameTheLines)
{
    // Both settings are made before the start, so the first binding already finds the line input
    // as the default. The microphone stands at 40000, about 61 percent, so that its slider is
    // later compared away from either end.
    Shell("pactl set-default-source pel_line");
    Shell("pactl set-source-volume pel_mic 40000");
    Start();

    EXPECT_EQ(ViewTestAccess::InName(*view)->GetLabelText(), "Line In");
    EXPECT_EQ(ViewTestAccess::OutName(*view)->GetLabelText(), "Wave");
    EXPECT_EQ(Shell("pactl get-default-source"), "pel_line");   // the desktop's, left alone
    // The desktop's settings choose another input: the column follows.
    Shell("pactl set-default-source pel_mic");
    // The server reports the new default in its own time, so the label is waited for. The slider
    // checks below then read the microphone's controls, not the line's.
    EXPECT_TRUE(session.WaitFor([&] { return ViewTestAccess::InName(*view)->GetLabelText() == "Microphone"; }));
    EXPECT_TRUE(ViewTestAccess::InVolumeSlider(*view)->IsEnabled());
    EXPECT_TRUE(ViewTestAccess::OutVolumeSlider(*view)->IsEnabled());
    EXPECT_EQ(ViewTestAccess::InVolumeSlider(*view)->GetMin(), 0);
    // The sliders read in percent of the controls' range.
    EXPECT_EQ(ViewTestAccess::InVolumeSlider(*view)->GetMax(), 100);
    // The expected position is worked out from the value the view's own mixer reports, with the
    // conversion in level_scale. This checks that slider and mixer agree, not that a certain
    // volume is set.
    EXPECT_EQ(ViewTestAccess::InVolumeSlider(*view)->GetValue(),
              level_scale::VolumePercent(0, 65535, Value(ViewTestAccess::InVolumeControl(*view))));
    EXPECT_EQ(ViewTestAccess::OutVolumeSlider(*view)->GetValue(),
              level_scale::VolumePercent(0, 65535, Value(ViewTestAccess::OutVolumeControl(*view))));
    EXPECT_TRUE(ViewTestAccess::MeterTimerRunning(*view));
    // The default is a fallback, not a choice: nothing is stored.
    EXPECT_EQ(GetProfileInt(kProfileSrcLine, 12345), 12345);
}

TEST_F(LevelControlsTest, SliderEndsSetTheServerToItsMaximumAndMinimum)
{
    // Both devices start away from either end, so that the drag to 100 as well as the drag to 0
    // has to change something.
    Shell("pactl set-sink-volume pel_out 30000");
    Shell("pactl set-source-volume pel_mic 30000");
    Start();
    // The position is the slider's percentage and the volume is the server's own number. The
    // server calls 65536 full volume while the mixer controls end at 65535, so the top of the
    // slider has to arrive as 65536 and not one below it.
    struct Case {
        wxSlider* slider;
        const char* kind;
        const char* device;
        int position;
        long volume;
    };
    const Case cases[] = {
        {ViewTestAccess::OutVolumeSlider(*view), "sink", "pel_out", 100, 65536},
        {ViewTestAccess::OutVolumeSlider(*view), "sink", "pel_out", 0, 0},
        {ViewTestAccess::InVolumeSlider(*view), "source", "pel_mic", 100, 65536},
        {ViewTestAccess::InVolumeSlider(*view), "source", "pel_mic", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " at " + std::to_string(c.position));
        gui::DragSlider(*c.slider, c.position);
        // The server itself is asked, not the view, so a value that stayed in the view's mixer
        // would not pass.
        EXPECT_TRUE(session.WaitFor([&] { return ServerVolume(c.kind, c.device) == c.volume; }));
        EXPECT_EQ(c.slider->GetValue(), c.position);   // the echo does not move it back
    }
}

TEST_F(LevelControlsTest, AVolumeChangedElsewhereMovesTheSlider)
{
    Start();
    struct Case {
        wxSlider* slider;
        const char* command;
        int position;
    };
    // 16384 of 65536 is a quarter, 32768 is a half and 65536 is the whole, hence 25, 50 and 100.
    // The output comes twice, so its slider has to follow a second change as well as the first.
    const Case cases[] = {
        {ViewTestAccess::OutVolumeSlider(*view), "pactl set-sink-volume pel_out 16384", 25},
        {ViewTestAccess::InVolumeSlider(*view), "pactl set-source-volume pel_mic 32768", 50},
        {ViewTestAccess::OutVolumeSlider(*view), "pactl set-sink-volume pel_out 65536", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Shell(c.command);
        // The streamed position is read only after the wait has failed, so the message shows where
        // the slider finally stood.
        EXPECT_TRUE(session.WaitFor([&] { return c.slider->GetValue() == c.position; }))
            << "slider at " << c.slider->GetValue();
    }
}

TEST_F(LevelControlsTest, MetersMoveWhileAToneIsPlayingAndRestWhenTheWindowIsInactive)
{
    Start();
    // Meters follow the window's active state, so the test sets that state itself and does not
    // rely on the window having the focus.
    Activate(session.Frame(), true);
    const fs::path tone = gui::WriteToneWave(gui::MakeFolder("levels") / "tone.wav", 20.0);
    ChildProcess out({"paplay", "--device=pel_out", tone.string()});
    // paplay can only play into a sink. This second player supplies the signal the input meter has
    // to show, so both columns are driven at once.
    ChildProcess mic({"paplay", "--device=pel_mic_feed", tone.string()});
    // Without both players the waits below would time out and look like a fault of the meters.
    ASSERT_TRUE(out.Started() && mic.Started());

    // Both meters have to be above the bound at the same poll. 1000 of 32767 is about -30 dBFS,
    // clear of a meter at rest.
    EXPECT_TRUE(session.WaitFor([&] {
        return ViewTestAccess::InPeak(*view)->GetValue() > 1000 && ViewTestAccess::OutPeak(*view)->GetValue() > 1000;
    })) << ViewTestAccess::InPeak(*view)->GetValue() << " " << ViewTestAccess::OutPeak(*view)->GetValue();
    EXPECT_EQ(ViewTestAccess::InPeak(*view)->GetRange(), 32767);

    // The players are not stopped here, so the fall to 0 has to come from the inactive window and
    // not from silence.
    Activate(session.Frame(), false);
    EXPECT_TRUE(session.WaitFor([&] {
        return ViewTestAccess::InPeak(*view)->GetValue() == 0 && ViewTestAccess::OutPeak(*view)->GetValue() == 0;
    }));
    // A recording keeps them live in any case.
    view->SetRecordingMeters(true);
    // The window is still inactive at this point, so only the recording flag can bring the meter
    // back.
    EXPECT_TRUE(session.WaitFor([&] { return ViewTestAccess::InPeak(*view)->GetValue() > 1000; }));
    view->SetRecordingMeters(false);
}

// ---- on a scripted mixer device --------------------------------------------

constexpr DWORD kWaveVolume = 0x1011, kWavePeak = 0x1012;
// A line's id serves twice: it names the line in the topology and is the selector item that stands
// for it. It is also the number stored in the profile as the chosen source.
constexpr DWORD kMicLine = 0x210, kMicVolume = 0x2101, kMicPeak = 0x2102;
// The line input has no peak id because BuildDevice gives it no meter. The start-up test relies on
// that to see a disabled meter.
constexpr DWORD kLineLine = 0x220, kLineVolume = 0x2201;
// The expected calls in the start-up test spell this id out as 0x00002001, so a change here must
// be made in those strings too.
constexpr DWORD kSelector = 0x2001;

// Builds one control description. Volume and selector controls get the range up to 65535, and
// BuildDevice lowers it again for the selector.
MixerControlDesc Control(DWORD id, DWORD type, std::string shortName)
{
    MixerControlDesc control;
    control.id = id;
    control.type = type;
    // The assignment runs from right to left: the text is moved into name and then copied to
    // shortName, so both hold the same text.
    control.shortName = control.name = std::move(shortName);
    if (type == MIXERCONTROL_CONTROLTYPE_PEAKMETER) {
        // The field is unsigned, so the negative lower end is stored by its bit pattern,
        // 0xFFFF8000.
        control.minimum = static_cast<DWORD>(-32768);
        control.maximum = 32767;
    } else {
        control.maximum = 65535;
    }
    return control;
}

// Speakers: Wave (volume, peak). Recording: "Mic Long Name" (volume, peak),
// "Line In" (volume only), and a selector over both unless `withMicrophone`
// is false, when the microphone is left out.
void BuildDevice(ScriptedMixer& script, DWORD selectorType = MIXERCONTROL_CONTROLTYPE_MUX,
                 bool withMicrophone = true)
{
    // A reference, so the description is written straight into the scripted device. It has to be
    // complete before the application starts and binds to it.
    auto& topology = script.Topology();
    topology.productName = "Scripted";
    MixerDestinationDesc speakers;
    speakers.line = Line(0x100, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speakers", {});
    speakers.sources.push_back(Line(0x110, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave",
                                    {Control(kWaveVolume, MIXERCONTROL_CONTROLTYPE_VOLUME, "Wave Vol"),
                                     Control(kWavePeak, MIXERCONTROL_CONTROLTYPE_PEAKMETER, "Peak")}));
    MixerDestinationDesc recording;
    MixerControlDesc selector = Control(kSelector, selectorType, "Input");
    selector.flags |= MIXERCONTROL_CONTROLF_MULTIPLE;
    // Each item of the selector is either off or on, so the 65535 that Control() put here is
    // replaced by 1.
    selector.maximum = 1;
    if (withMicrophone) {
        recording.sources.push_back(Line(kMicLine, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic Long Name",
                                         {Control(kMicVolume, MIXERCONTROL_CONTROLTYPE_VOLUME, "Mic"),
                                          Control(kMicPeak, MIXERCONTROL_CONTROLTYPE_PEAKMETER, "Peak")}));
        // Items are added in the same order as the sources, and the value lists follow that order.
        // With the microphone, {1, 0} selects it and {0, 1} selects the line; without it, {1}
        // selects the line.
        selector.items.push_back({kMicLine, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic Long Name"});
    }
    recording.sources.push_back(Line(kLineLine, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In",
                                     {Control(kLineVolume, MIXERCONTROL_CONTROLTYPE_VOLUME, "Line")}));
    selector.items.push_back({kLineLine, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In"});
    // The selector is copied into the line here, so this must come after the last item has been
    // added. Items added later would be missing from the device.
    recording.line = Line(0x200, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording", {selector});
    topology.destinations = {speakers, recording};
    // One 0 for each item, so nothing is selected: two values with the microphone, one without. A
    // test that wants a selected input has to set it after BuildDevice.
    script.SetValues(kSelector, std::vector<DWORD>(selector.items.size(), 0));
}

// Tells whether a call was logged at any point since the log was last cleared. The whole text has
// to match, including the id and the item values.
bool Called(const ScriptedMixer& script, const std::string& call)
{
    for (const std::string& c : script.Calls())
        if (c == call) return true;
    return false;
}

class ScriptedLevelsTest : public gui::ScriptedWindowTest {
protected:
    // Hides the Start of the base class to put a source line into the profile first. -1 means that
    // no line is stored, and the profile is then left as it is.
    void Start(int storedLine = -1)
    {
        if (storedLine != -1) {
            // The store is opened, written and closed again before the application runs, so that
            // start-up finds the value there.
            OpenProfileStore();
            WriteProfileInt(kProfileSrcLine, storedLine);
            CloseProfileStore();
        }
        // The class name is needed: a plain Start() would pick this method with its default
        // argument and call itself without end.
        ScriptedWindowTest::Start();
    }
};

TEST_F(ScriptedLevelsTest, PeakValuesShowAsTheirMagnitude)
{
    BuildDevice(script);
    Start();
    struct Case {
        DWORD value;
        int shown;
    };
    // In the third value the low half is 0xB1E0, or 45536, which as a signed 16-bit number is
    // -20000 and shows as 20000. The magnitude of -32768 would be 32768, one more than the meter's
    // range, so it shows as 32767.
    const Case cases[] = {
        {static_cast<DWORD>(-20000), 20000},
        {12345, 12345},
        {0x0001B1E0, 20000},                      // only the low 16 bits count
        {static_cast<DWORD>(-32768), 32767},      // kept within the meter's range
        {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Both columns get the same value, so one expected number serves for the two meters.
        script.SetValues(kMicPeak, {c.value});
        script.SetValues(kWavePeak, {c.value});
        EXPECT_TRUE(session.WaitFor([&] {
            return ViewTestAccess::InPeak(*view)->GetValue() == c.shown && ViewTestAccess::OutPeak(*view)->GetValue() == c.shown;
        })) << ViewTestAccess::InPeak(*view)->GetValue();
    }
    // An unreadable meter keeps its last position.
    script.SetValues(kMicPeak, {500});
    script.SetValues(kWavePeak, {500});
    ASSERT_TRUE(session.WaitFor([&] { return ViewTestAccess::OutPeak(*view)->GetValue() == 500; }));
    script.FailControlRead(kMicPeak, MMSYSERR_ERROR);
    // The output meter serves as the clock here. Once it shows 700 the meters have been read
    // again, so an input meter still at 500 has kept its position through a failed read.
    script.SetValues(kWavePeak, {700});
    ASSERT_TRUE(session.WaitFor([&] { return ViewTestAccess::OutPeak(*view)->GetValue() == 700; }));
    EXPECT_EQ(ViewTestAccess::InPeak(*view)->GetValue(), 500);
}

// A pixel counts as ink when its three channels add up to less than 330, an average below 110.
// Grey 100 gives 300 and counts, grey 120 gives 360 and does not.
bool IsInk(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 110;
}

// Bounds are used instead of one exact colour, so a slightly different shade of red still counts:
// (200, 30, 30) passes, while (200, 100, 30) does not.
bool IsRed(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) > 180 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
}

TEST_F(ScriptedLevelsTest, MetersShowTheirScaleInDbfsAndHoldTheClipMarkForTwoSeconds)
{
    // The checks below read real pixels, so without a way to capture the screen the test is
    // skipped and not failed.
    if (!gui::HaveScreenCapture()) GTEST_SKIP() << "no screen capture";
    BuildDevice(script);
    Start();
    gui::ShowInCorner(session.Frame());
    CLevelMeter& meter = *ViewTestAccess::OutPeak(*view);
    const int full = meter.GetRange();

    // A peak of -20 dBFS fills the bar up to the -20 mark.
    script.SetValues(kWavePeak, {static_cast<DWORD>(full / 10)});
    // With a range of 32767 the division gives 3276, a tenth of full scale. 20 * log10(0.1) is
    // -20, so the bar should end at the -20 mark.
    ASSERT_TRUE(session.WaitFor([&] { return meter.GetValue() == full / 10; }));
    wxImage image = gui::CaptureClient(&meter, "level-meter-20dB");
    ASSERT_TRUE(image.IsOk());
    const wxRect bar = meter.GetBarRect();
    const int middle = bar.x + bar.width / 2;
    const wxColour fill = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    // Compares the pixel in the middle column of the bar with the system's highlight colour,
    // allowing a difference below 40 in red and in blue. The image is captured by reference, so
    // the lambda reads whatever capture is held when it is called.
    const auto filled = [&](int y) {
        return std::abs(image.GetRed(middle, y) - fill.Red()) < 40 && std::abs(image.GetBlue(middle, y) - fill.Blue()) < 40;
    };
    // Rows count downwards, so +2 lies just below the mark, inside the filled part, and -2 just
    // above it. The two pixels keep the samples off the line of the mark itself.
    EXPECT_TRUE(filled(meter.MarkRow(-20) + 2));
    EXPECT_TRUE(filled(bar.GetBottom() - 2));
    EXPECT_FALSE(filled(meter.MarkRow(-20) - 2));
    EXPECT_FALSE(filled(meter.MarkRow(0) + 1));

    // Every mark stands at its dB on the bar's height, with its number beside
    // it, whole inside the meter and apart from the others.
    const wxRect client(wxPoint(0, 0), meter.GetClientSize());
    // Holds the text area of the previous mark. It starts out empty, so the first mark is not
    // compared with anything, and each later number is compared only with the one before it.
    wxRect above;
    for (int db : level_scale::kScaleMarksDb) {
        SCOPED_TRACE(db);
        const int row = meter.MarkRow(db);
        // The row as a share of the way from the 0 mark to the -40 mark. For -20 the expected
        // share is -20 / -40.0 = 0.5, and the tolerance of 0.03 allows for rounding to whole
        // pixels.
        const double share = double(row - meter.MarkRow(0)) / (meter.MarkRow(-40) - meter.MarkRow(0));
        EXPECT_NEAR(share, db / -40.0, 0.03);
        EXPECT_TRUE(IsInk(image, bar.GetRight() - 2, row));   // the mark, inside the bar's edge
        const wxRect text = meter.MarkTextRect(db);
        EXPECT_TRUE(client.Contains(text)) << text.x << "," << text.y << " " << text.width << "x" << text.height;
        // Counts the dark pixels in the text area, because a correct rectangle alone does not
        // prove that a number was drawn in it.
        int inked = 0;
        for (int y = text.y; y < text.GetBottom(); ++y)
            for (int x = text.x; x < text.GetRight(); ++x) inked += IsInk(image, x, y);
        EXPECT_GT(inked, 4);
        if (!above.IsEmpty()) {
            EXPECT_FALSE(above.Intersects(text));
        }
        above = text;
    }
    const wxRect clip = meter.GetClipRect();
    EXPECT_FALSE(IsRed(image, clip.x + clip.width / 2, clip.y + clip.height / 2));

    // A peak at full scale lights the clip mark; it stays for two seconds
    // after the last one, then goes out.
    const auto peakSet = std::chrono::steady_clock::now();
    script.SetValues(kWavePeak, {static_cast<DWORD>(full)});
    ASSERT_TRUE(session.WaitFor([&] { return meter.IsClipLit(); }));
    // The peak has to drop, or each new reading at full scale would start the hold again. Waiting
    // for the lower value also means that the next capture shows the mark lit by the hold alone.
    script.SetValues(kWavePeak, {static_cast<DWORD>(full / 100)});
    ASSERT_TRUE(session.WaitFor([&] { return meter.GetValue() == full / 100; }));
    image = gui::CaptureClient(&meter, "level-meter-clipped");
    EXPECT_TRUE(IsRed(image, clip.x + clip.width / 2, clip.y + clip.height / 2));
    // The limit is well above the two seconds of the hold, so a slow machine does not fail here.
    // The check after it catches a mark that goes out too early, with 50 ms of slack.
    EXPECT_TRUE(session.WaitFor([&] { return !meter.IsClipLit(); }, std::chrono::milliseconds(6000)));
    EXPECT_GE(std::chrono::steady_clock::now() - peakSet, std::chrono::milliseconds(level_scale::kClipHoldMs - 50));
    image = gui::CaptureClient(&meter, "level-meter-clip-gone");
    EXPECT_FALSE(IsRed(image, clip.x + clip.width / 2, clip.y + clip.height / 2));
    EXPECT_EQ(GetAccessibleName(&meter), kPlaybackLevelName);
    // The last peak set was 32767 / 100 = 327, which is -40.02 dBFS and reads as -40.0 with one
    // decimal.
    EXPECT_EQ(GetAccessibleDescription(&meter), "-40.0 dBFS");
}

TEST_F(ScriptedLevelsTest, StartUpBindsTheStoredChoiceAndSelectsItOrFollowsTheSelectedInput)
{
    struct Case {
        const char* name;
        DWORD selectorType;
        bool withMicrophone;
        int stored;
        std::vector<DWORD> selectorBefore;
        const char* write;       // the selector write, or nullptr for none
        const char* label;       // "" for a disabled recording column
        DWORD volume;            // the bound line's
        bool meter;              // the line input has no meter of its own
    };
    // The two stored-line cases differ only in the selector type. From {1, 0} the MUX has to end
    // as "0 1", since it holds one input at a time, while the multiple-select adds the line to the
    // microphone and ends as "1 1". With nothing stored, the column follows selectorBefore and
    // writes nothing.
    const Case cases[] = {
        {"nothing stored: the selected microphone", MIXERCONTROL_CONTROLTYPE_MUX, true, -1, {1, 0}, nullptr,
         "Mic Long Name", 40000, true},
        {"nothing stored: the selected line", MIXERCONTROL_CONTROLTYPE_MUX, true, -1, {0, 1}, nullptr, "Line In",
         10000, false},
        {"nothing stored or selected: the microphone", MIXERCONTROL_CONTROLTYPE_MUX, true, -1, {0, 0}, nullptr,
         "Mic Long Name", 40000, true},
        {"stored line, MUX", MIXERCONTROL_CONTROLTYPE_MUX, true, kLineLine, {1, 0}, "set 0x00002001 ch 1 items 2: 0 1",
         "Line In", 10000, false},
        {"stored line, multiple-select keeps the microphone", MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT, true,
         kLineLine, {1, 0}, "set 0x00002001 ch 1 items 2: 1 1", "Line In", 10000, false},
        {"stored line that is gone", MIXERCONTROL_CONTROLTYPE_MUX, true, 0x999, {1, 0}, nullptr, "", 0, false},
        {"no microphone and nothing stored: the line", MIXERCONTROL_CONTROLTYPE_MUX, false, -1, {1}, nullptr,
         "Line In", 10000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.Topology() = {};
        BuildDevice(script, c.selectorType, c.withMicrophone);
        // Must come after BuildDevice, which sets the whole selector back to 0.
        script.SetValues(kSelector, c.selectorBefore);
        script.SetValues(kMicVolume, {40000});
        script.SetValues(kLineVolume, {10000});
        // Start(-1) writes nothing to the profile, so a line stored by an earlier case would still
        // be in force without this.
        gui::RemoveProfile();
        Start(c.stored);
        if (c.write) {
            EXPECT_TRUE(Called(script, c.write));
        } else {
            // rfind with position 0 matches only at the start of the text, so this rejects any
            // write to the selector, whatever items it sets.
            for (const std::string& call : script.Calls()) EXPECT_NE(call.rfind("set 0x00002001", 0), 0u) << call;
        }
        // An empty label marks the case whose recording column has to be disabled. Its volume is
        // then not compared.
        const bool recordingEnabled = *c.label != 0;
        EXPECT_EQ(ViewTestAccess::InVolumeSlider(*view)->IsEnabled(), recordingEnabled);
        EXPECT_EQ(ViewTestAccess::InName(*view)->GetLabelText(), c.label);
        if (recordingEnabled) {
            EXPECT_EQ(ViewTestAccess::InVolumeSlider(*view)->GetValue(), level_scale::VolumePercent(0, 65535, c.volume));
        }
        EXPECT_EQ(ViewTestAccess::InPeak(*view)->IsEnabled(), c.meter);
        EXPECT_TRUE(ViewTestAccess::OutVolumeSlider(*view)->IsEnabled());
        // The output label is the short name of the volume control, "Wave Vol", and not the line's
        // "Wave". The recording label is the line's "Mic Long Name" and not its control's "Mic".
        EXPECT_EQ(ViewTestAccess::OutName(*view)->GetLabelText(), "Wave Vol");
        session.Stop();
        // Cleared after the stop, so that the next case sees only the calls of its own start-up.
        script.ClearCalls();
    }
}

TEST_F(ScriptedLevelsTest, MeteringFollowsTheWindowAndTheRecording)
{
    BuildDevice(script);
    Start();
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* call;
    };
    // The steps build on each other and must stay in this order. The recording starts with the
    // window inactive, and the last step leaves the window inactive, so ending the recording has
    // to switch metering off.
    const Step steps[] = {
        {"window active", [&] { Activate(session.Frame(), true); }, "metering on"},
        {"window inactive", [&] { Activate(session.Frame(), false); }, "metering off"},
        {"recording starts", [&] { view->SetRecordingMeters(true); }, "metering on"},
        {"window active and inactive while recording", [&] {
             Activate(session.Frame(), true);
             Activate(session.Frame(), false);
         }, "metering on"},
        {"recording ends", [&] { view->SetRecordingMeters(false); }, "metering off"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        script.ClearCalls();
        step.act();
        const auto calls = script.Calls();
        // Stops the test before back() is called on an empty list, which would be undefined.
        ASSERT_FALSE(calls.empty());
        // Only the last call counts, since it decides the state the device is left in. Calls
        // before it within the same step are not checked.
        EXPECT_EQ(calls.back(), step.call);
    }
}

TEST_F(ScriptedLevelsTest, WithoutAMixerTheSlidersAreDisabledAndNothingIsShown)
{
    BuildDevice(script);
    // The device is fully described but cannot be opened, so the empty columns come from the
    // failed open and not from missing lines. It has to be set before the start, when the mixer is
    // opened.
    script.FailOpen(MMSYSERR_BADDEVICEID);
    Start();
    EXPECT_FALSE(ViewTestAccess::InVolumeSlider(*view)->IsEnabled());
    EXPECT_FALSE(ViewTestAccess::OutVolumeSlider(*view)->IsEnabled());
    EXPECT_EQ(ViewTestAccess::InName(*view)->GetLabelText(), "");
    EXPECT_EQ(ViewTestAccess::OutName(*view)->GetLabelText(), "");
    // The meter stays enabled and rests at 0 here, unlike that of a bound line without a peak
    // control, which is disabled.
    EXPECT_TRUE(ViewTestAccess::InPeak(*view)->IsEnabled());
    EXPECT_EQ(ViewTestAccess::InPeak(*view)->GetValue(), 0);
    EXPECT_EQ(ViewTestAccess::OutPeak(*view)->GetValue(), 0);
    EXPECT_FALSE(ViewTestAccess::MeterTimerRunning(*view));
    // Nothing to choose from either.
    session.Command(ID_SETTINGS_AUDIO_SOURCE);
    EXPECT_TRUE(session.prompts.dialogTitles.empty());
    EXPECT_TRUE(session.prompts.messages.empty());
}

TEST_F(ScriptedLevelsTest, EveryNewDocumentBindsAgainAndChangesAreShownWithoutEcho)
{
    BuildDevice(script);
    Start();
    // No Change() follows, so the new document's binding has to read the value itself for the
    // slider to show it.
    script.SetValues(kWaveVolume, {5000});
    session.Command(ID_FILE_NEW);
    // The old handle has to be closed when the new document binds; otherwise open handles would
    // add up with every new document.
    EXPECT_EQ(script.OpenHandles(), 1);
    EXPECT_EQ(ViewTestAccess::OutVolumeSlider(*view)->GetValue(), 8);   // 5000 of 65535
    // Changes still reach the sliders through the new handle.
    script.ClearCalls();
    script.SetValues(kWaveVolume, {20000});
    script.Change(kWaveVolume);
    // 20000 of 65535 is 30.5 percent and shows as 31, so the conversion rounds and does not cut
    // off.
    EXPECT_TRUE(session.WaitFor([&] { return ViewTestAccess::OutVolumeSlider(*view)->GetValue() == 31; }));   // 20000 of 65535
    // Showing a change never writes it back.
    session.Pump();
    for (const std::string& call : script.Calls()) EXPECT_NE(call.rfind("set ", 0), 0u) << call;
}

}  // namespace
