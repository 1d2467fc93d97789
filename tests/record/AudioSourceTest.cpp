// The Audio Source command in the running window: the dialog's list and
// preselection, OK choosing the input on the sound server, storing it and
// rebinding the recording column, Cancel, and a destination without inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/button.h>

#include "document/Profile.h"
#include "tests/doubles/ScriptedMixer.h"
#include "record/AudioSourceDlg.h"
#include "tests/record/EditTestSupport.h"
#include "res/Forms.h"
#include "res/Resource.h"
#include "tests/gui/GuiHarness.h"
#include "tests/gui/ViewTestAccess.h"
#include "tests/gui/WindowSessionTest.h"
#include "tests/support/ScriptedLines.h"
#include "tests/support/SoundServer.h"
#include "view/PelorandView.h"

namespace fs = std::filesystem;
using gui::AppSession;
using namespace test_support;

namespace {

// Puts a line id into the profile before the application starts. The store is opened only for this
// write and closed again, so the value is there when Start comes to read it.
void StoreSourceLine(int line)
{
    OpenProfileStore();
    WriteProfileInt(kProfileSrcLine, line);
    CloseProfileStore();
}

// What the dialog showed when it came up.
struct Shown {
    wxString title;
    std::vector<wxString> entries;
    std::vector<DWORD> lines;   // each entry's item data
    int selection = wxNOT_FOUND;
    bool okEnabled = false;
};

// Presses a button by sending its event straight to it, so the handler has run by the time this
// returns. The event bypasses the native control, which is why a disabled button has to be checked
// for here: like a real click, it then does nothing.
void Click(wxDialog& dialog, int id)
{
    auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(id));
    ASSERT_NE(button, nullptr);
    if (!button->IsEnabled()) return;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// Runs the Audio Source command with the dialog shown for real: records what
// it shows, lets `act` pick and press buttons, and cancels it if it is
// still open afterwards.
Shown RunAudioSource(AppSession& session, const std::function<void(CAudioSourceDlg&)>& act)
{
    Shown shown;
    // The hook stands in for the modal call of whatever dialog the command opens. It uses EXPECT
    // with an explicit return because ASSERT cannot be used in a function that returns a value.
    session.prompts.onModal = [&](wxDialog& dialog) -> int {
        auto* source = dynamic_cast<CAudioSourceDlg*>(&dialog);
        EXPECT_NE(source, nullptr);
        if (!source) return wxID_CANCEL;
        // ShowModal blocks until the dialog closes, so the inspection is queued first and runs
        // inside the modal loop, when the dialog is up and filled.
        dialog.CallAfter([&, source] {
            shown.title = source->GetTitle();
            for (unsigned i = 0; i < source->m_combo->GetCount(); ++i) {
                shown.entries.push_back(source->m_combo->GetString(i));
                // The item data is a number kept in a pointer; going through uintptr_t allows it
                // to be narrowed to a DWORD where pointers are wider.
                shown.lines.push_back(static_cast<DWORD>(
                    reinterpret_cast<std::uintptr_t>(source->m_combo->GetClientData(i))));
            }
            shown.selection = source->m_combo->GetSelection();
            shown.okEnabled = source->FindWindow(wxID_OK)->IsEnabled();
            act(*source);
            // If the callback has already closed the dialog it is no longer modal. Otherwise
            // Cancel ends it here, or ShowModal would not return and the test would hang.
            if (source->IsModal()) Click(*source, wxID_CANCEL);
        });
        return dialog.ShowModal();
    };
    session.Command(ID_SETTINGS_AUDIO_SOURCE);
    // The hook refers to this function's locals and to `act`, so it must not outlive the call.
    session.prompts.onModal = nullptr;
    return shown;
}

void Choose(CAudioSourceDlg& dialog, const wxString& entry)
{
    dialog.m_combo->SetStringSelection(entry);
    Click(dialog, wxID_OK);
}

// ---- on the sound server ----------------------------------------------------

class AudioSourceTest : public gui::ServerWindowTest {
protected:
    // Follows the mixer from the recording destination to its input selector and then to the
    // selector's items, so the tests can expect real ids instead of fixed ones. The mixer is a
    // local that is used only here; the tests themselves work with the ids it found.
    void SetUp() override
    {
        ServerWindowTest::SetUp();
        // A skip in the base class only leaves the base's SetUp, so it has to be asked about here
        // before the mixer is opened.
        if (IsSkipped()) return;
        // The inputs' line ids, as the mixer names them.
        CMixer mixer;
        ASSERT_TRUE(mixer.Open(0, nullptr));
        MIXERLINEA recording{};
        ASSERT_TRUE(mixer.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &recording));
        MIXERCONTROLA selector{};
        ASSERT_TRUE(mixer.FindInputSelector(recording.dwLineID, &selector));
        std::vector<MIXERCONTROLDETAILS_LISTTEXTA> items(selector.cMultipleItems);
        ASSERT_TRUE(mixer.GetListText(selector.dwControlID, items.data(), selector.cMultipleItems));
        // For a selector's items, dwParam1 holds the id of the source line that the item stands
        // for.
        for (const auto& item : items) lineIds[item.szName] = item.dwParam1;
        // Two inputs with the same name would fall together in the map and fail here, before the
        // lookups by name below.
        ASSERT_EQ(lineIds.size(), 2u);
        ASSERT_TRUE(mixer.GetLineControl(lineIds.at("Line In"), MIXERCONTROL_CONTROLTYPE_VOLUME, &lineVolume));
        ASSERT_TRUE(mixer.GetLineControl(lineIds.at("Line In"), MIXERCONTROL_CONTROLTYPE_PEAKMETER, &linePeak));
    }

    std::map<std::string, DWORD> lineIds;
    // The controls of "Line In", which the recording column must be bound to once that input is
    // chosen.
    MIXERCONTROLA lineVolume{}, linePeak{};
};

TEST_F(AudioSourceTest, TheDialogListsTheInputsAndPreselectsTheStoredLine)
{
    struct Case {
        const char* name;
        std::optional<std::string> stored;   // an input's name, or "" for an id no input has
        int selection;
    };
    // The selection is an index into the list, where the microphone is 0 and the line input 1. An
    // id that matches no input falls back to entry 0, the same as having nothing stored.
    const Case cases[] = {
        {"nothing stored", std::nullopt, 0},
        {"line input stored", "Line In", 1},
        {"microphone stored", "Microphone", 0},
        {"a line that is gone", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile is cleared and, where needed, written before Start, so no case sees the line
        // stored by the case before it.
        gui::RemoveProfile();
        if (c.stored) StoreSourceLine(c.stored->empty() ? 0x12345 : static_cast<int>(lineIds.at(*c.stored)));
        Start();
        // The empty callback picks nothing: the dialog is only recorded and then cancelled.
        const Shown shown = RunAudioSource(session, [](CAudioSourceDlg&) {});
        EXPECT_EQ(shown.title, "Audio Source Selection");
        EXPECT_EQ(shown.entries, (std::vector<wxString>{"Microphone", "Line In"}));
        EXPECT_EQ(shown.lines, (std::vector<DWORD>{lineIds.at("Microphone"), lineIds.at("Line In")}));
        EXPECT_EQ(shown.selection, c.selection);
        EXPECT_TRUE(shown.okEnabled);
        session.Stop();
    }
}

TEST_F(AudioSourceTest, OkSelectsTheInputStoresItAndRebindsTheRecordingColumn)
{
    // The two volumes lie far apart so that the slider shows which input it reads: 20000 gives 31
    // percent, while the microphone's 50000 would give about 76.
    Shell("pactl set-source-volume pel_mic 50000");
    Shell("pactl set-source-volume pel_line 20000");
    Start();
    ASSERT_EQ(ViewTestAccess::InName(*view)->GetLabelText(), "Microphone");

    RunAudioSource(session, [](CAudioSourceDlg& dialog) { Choose(dialog, "Line In"); });

    const DWORD line = lineIds.at("Line In");
    EXPECT_EQ(Shell("pactl get-default-source"), "pel_mic");   // the desktop's, left alone
    // The default of -1 comes back when nothing was stored, so a missing entry cannot pass for the
    // line's id.
    EXPECT_EQ(GetProfileInt(kProfileSrcLine, -1), static_cast<int>(line));
    EXPECT_EQ(ViewTestAccess::SourceLine(*view), line);
    EXPECT_EQ(ViewTestAccess::InName(*view)->GetLabelText(), "Line In");
    EXPECT_EQ(ViewTestAccess::InVolumeControl(*view), lineVolume.dwControlID);
    EXPECT_EQ(ViewTestAccess::InPeakControl(*view), linePeak.dwControlID);
    // 20000 * 100 / 65535 is 30.5, so the expected value is the rounded one and not the truncated
    // 30.
    EXPECT_EQ(ViewTestAccess::InVolumeSlider(*view)->GetValue(), 31);   // percent: 20000 of 65535

    // The recording slider now works on the line input only.
    gui::DragSlider(*ViewTestAccess::InVolumeSlider(*view), 100);
    // The sound server's full volume is 65536, one more than the top of the mixer's scale. The
    // change reaches the server with some delay, hence the wait. The microphone must still have
    // its 50000 afterwards.
    EXPECT_TRUE(session.WaitFor([] { return ServerVolume("source", "pel_line") == 65536; }));
    EXPECT_EQ(ServerVolume("source", "pel_mic"), 50000);

    // The stored choice comes up preselected, and after a restart it is
    // recorded and shown again, whatever the desktop chose meanwhile; the
    // desktop's default input is never changed.
    const Shown again = RunAudioSource(session, [](CAudioSourceDlg&) {});
    EXPECT_EQ(again.selection, 1);
    Shell("pactl set-default-source pel_mic");
    // Only a fresh start shows that the choice is read back from the profile and was not just held
    // by the running window.
    session.Stop();
    Start();
    EXPECT_EQ(ViewTestAccess::SourceLine(*view), line);
    EXPECT_EQ(ViewTestAccess::InName(*view)->GetLabelText(), "Line In");
    EXPECT_EQ(Shell("pactl get-default-source"), "pel_mic");
}

// Each input hears its own tone; Record takes the one Pelorand records from,
// whatever the desktop's default input says.
TEST_F(AudioSourceTest, RecordTakesTheChosenInputWhateverTheDesktopsDefaultInputIs)
{
    using namespace edit_test;
    // Raw data has no header, so the format, rate and channel count are given on the command line.
    // The microphone's tone is a wave file, from which paplay reads them itself.
    test_support::ChildProcess lineTone({"pacat", "--playback", "--device=pel_line_feed", "--format=s16le",
                                         "--rate=8000", "--channels=1", "--raw", "--latency-msec=20",
                                         WriteFedTone().string()});
    test_support::ChildProcess micTone(
        {"paplay", "--device=pel_mic_feed", gui::WriteToneWave(gui::MakeFolder("tones") / "mic.wav", 60.0).string()});
    ASSERT_TRUE(lineTone.Started() && micTone.Started());
    struct Row {
        const char* name;
        const char* chosen;    // in the dialog, or nullptr
        const char* outside;   // what the desktop's settings do then
        const char* defaultAfter;
        const char* label;     // the recording column's
        double heardHz, otherHz;
    };
    // In the first row the default input goes to the line and back to the microphone, so changes
    // do arrive while the final default differs from the chosen input. In the second row the
    // default moves away from the chosen microphone. Only the third row, with nothing chosen, may
    // follow the default, so there the line's tone must be heard.
    const Row rows[] = {
        {"the line chosen, the default input changed meanwhile", "Line In",
         "pactl set-default-source pel_line; pactl set-default-source pel_mic", "pel_mic", "Line In", kFedToneHz,
         kOldToneHz},
        {"the microphone chosen, the line made the default", "Microphone", "pactl set-default-source pel_line",
         "pel_line", "Microphone", kOldToneHz, kFedToneHz},
        {"nothing chosen: the default input, followed", nullptr, "pactl set-default-source pel_line", "pel_line",
         "Line In", kFedToneHz, kOldToneHz},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Ends the previous row's run before its profile is removed and the default input is put
        // back.
        session.Stop();
        gui::RemoveProfile();
        Shell("pactl set-default-source pel_mic");
        // With nothing stored, the start-up takes the default input, so the microphone must be in
        // place as the default before Start.
        ASSERT_TRUE(session.WaitFor([] { return Shell("pactl get-default-source") == "pel_mic"; }));
        Start();
        if (row.chosen) RunAudioSource(session, [&](CAudioSourceDlg& dialog) { Choose(dialog, row.chosen); });
        Shell(row.outside);
        ASSERT_TRUE(session.WaitFor([&] { return Shell("pactl get-default-source") == row.defaultAfter; }));
        // When an input was chosen the label should already be right. Only the row without a
        // choice has to wait here, for the label to change from "Microphone" to "Line In".
        EXPECT_TRUE(session.WaitFor([&] { return ViewTestAccess::InName(*view)->GetLabelText() == row.label; }, 3s));

        RecordFor(session, 1500);
        const Wave wave = ReadWave(session.Doc()->GetWorkFile());
        EXPECT_GE(wave.LengthMs(), 1500);
        // The stretch from 300 to 1400 keeps clear of both ends of the recording, and a share of
        // 0.8 leaves room for a short disturbance. The other row's tone serves as the rival, so
        // recording the wrong input fails clearly.
        EXPECT_GE(ShareDominatedBy(wave.samples, 300, 1400, row.heardHz, row.otherHz), 0.8);
        // Checked again after the recording, since recording must not bind the column to another
        // input.
        EXPECT_EQ(ViewTestAccess::InName(*view)->GetLabelText(), row.label);
        // Clears the modified flag before the session is stopped, so the recording raises no
        // question about saving.
        session.Doc()->Modify(false);
    }
}

TEST_F(AudioSourceTest, CancelChangesNothing)
{
    Start();
    const DWORD before = ViewTestAccess::InVolumeControl(*view);
    // The other entry is really picked before Cancel; without that, a dialog that applied its
    // selection on Cancel would go unnoticed.
    RunAudioSource(session, [](CAudioSourceDlg& dialog) {
        dialog.m_combo->SetStringSelection("Line In");
        Click(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(Shell("pactl get-default-source"), "pel_mic");
    // The default doubles as a marker: getting 12345 back means the entry was not written at all.
    EXPECT_EQ(GetProfileInt(kProfileSrcLine, 12345), 12345);
    EXPECT_EQ(ViewTestAccess::SourceLine(*view), lineIds.at("Microphone"));
    EXPECT_EQ(ViewTestAccess::InVolumeControl(*view), before);
    EXPECT_EQ(ViewTestAccess::InName(*view)->GetLabelText(), "Microphone");
}

// ---- on a scripted mixer device --------------------------------------------

constexpr DWORD kMicLine = 0x210, kMicVolume = 0x2101;
constexpr DWORD kLineLine = 0x220, kLineVolume = 0x2201;
constexpr DWORD kSelector = 0x2001;

// A volume control with the full 16-bit range, so a raw value turns into percent as value * 100 /
// 65535.
MixerControlDesc Volume(DWORD id)
{
    MixerControlDesc control;
    control.id = id;
    control.type = MIXERCONTROL_CONTROLTYPE_VOLUME;
    control.shortName = control.name = "Volume";
    control.maximum = 65535;
    return control;
}

// A recording destination with a microphone and a line input; its selector
// (when `items` is given) lists those items.
void BuildDevice(ScriptedMixer& script, std::optional<std::vector<MixerListItem>> items)
{
    MixerDestinationDesc recording;
    // Both sources have long names that differ from the item texts used in the tests, so a label
    // shows which of the two it was taken from. They get a volume control but no peak meter.
    recording.sources.push_back(
        Line(kMicLine, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic Long Name", {Volume(kMicVolume)}));
    recording.sources.push_back(Line(kLineLine, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line Long Name",
                                     {Volume(kLineVolume)}));
    std::vector<MixerControlDesc> controls;
    // No value and an empty list are different cases: the first builds a device without a
    // selector, the second a selector with no items in it.
    if (items) {
        MixerControlDesc selector;
        selector.id = kSelector;
        selector.type = MIXERCONTROL_CONTROLTYPE_MUX;
        // With this flag the selector holds one value per item, 0 or 1, instead of a single value
        // for the whole control.
        selector.flags |= MIXERCONTROL_CONTROLF_MULTIPLE;
        selector.shortName = selector.name = "Input";
        selector.maximum = 1;
        selector.items = *items;
        controls.push_back(selector);
    }
    recording.line = Line(0x200, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording", controls);
    // Replaces the whole list of destinations, so a test can call this again for its next case.
    script.Topology().destinations = {recording};
    // All items start switched off, so an item found on later was switched on by the application.
    if (items) script.SetValues(kSelector, std::vector<DWORD>(items->size(), 0));
}

class ScriptedAudioSourceTest : public gui::ScriptedWindowTest {
protected:
    // Forgets the calls made during start-up, so that Wrote answers only for what the test itself
    // causes.
    void Start()
    {
        ScriptedWindowTest::Start();
        script.ClearCalls();
    }
    bool Wrote() const
    {
        // rfind with position 0 can match only at the start of the text, so this asks whether a
        // logged call begins with "set ".
        for (const std::string& call : script.Calls())
            if (call.rfind("set ", 0) == 0) return true;
        return false;
    }
};

TEST_F(ScriptedAudioSourceTest, WithoutInputsOkIsDisabledAndCancelCloses)
{
    const std::optional<std::vector<MixerListItem>> cases[] = {std::nullopt, std::vector<MixerListItem>{}};
    for (const auto& items : cases) {
        SCOPED_TRACE(items ? "a selector without items" : "no selector");
        BuildDevice(script, items);
        Start();
        const DWORD before = ViewTestAccess::SourceLine(*view);
        // Starts as true so that the case without a selector, which expects false, also fails if
        // the callback never runs.
        bool filled = true;
        const Shown shown = RunAudioSource(session, [&](CAudioSourceDlg& dialog) {
            // The dialog was already initialised when it was shown; it is called again only for
            // its return value, which the modal run does not hand out.
            filled = dialog.OnInitDialog();
            Click(dialog, wxID_OK);   // disabled: nothing happens
            EXPECT_TRUE(dialog.IsModal());
            Click(dialog, wxID_CANCEL);
        });
        EXPECT_EQ(shown.title, "Audio Source Selection");
        EXPECT_TRUE(shown.entries.empty());
        EXPECT_FALSE(shown.okEnabled);
        // The result tells whether a selector was found, not whether it had items: an empty
        // selector still gives true, although OK is disabled in both cases.
        EXPECT_EQ(filled, items.has_value());
        EXPECT_FALSE(Wrote());
        EXPECT_EQ(ViewTestAccess::SourceLine(*view), before);
        EXPECT_EQ(GetProfileInt(kProfileSrcLine, 12345), 12345);
        session.Stop();
    }
}

TEST_F(ScriptedAudioSourceTest, OkShowsTheItemTextAndWritesTheSelector)
{
    BuildDevice(script, std::vector<MixerListItem>{{kMicLine, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic Item"},
                                                   {kLineLine, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line Item"}});
    script.SetValues(kLineVolume, {15000});
    Start();
    EXPECT_EQ(ViewTestAccess::InName(*view)->GetLabelText(), "Mic Long Name");   // the line's own name at start-up

    RunAudioSource(session, [](CAudioSourceDlg& dialog) { Choose(dialog, "Line Item"); });
    // One value per item in list order: the microphone off, the line on.
    EXPECT_EQ(script.Values(kSelector), (std::vector<DWORD>{0, 1}));
    // Choosing in the dialog puts the item's text into the column, whereas the start-up showed the
    // line's long name.
    EXPECT_EQ(ViewTestAccess::InName(*view)->GetLabelText(), "Line Item");
    EXPECT_EQ(ViewTestAccess::SourceLine(*view), kLineLine);
    EXPECT_EQ(ViewTestAccess::InVolumeControl(*view), kLineVolume);
    // 15000 * 100 / 65535 is 22.9, rounded to 23.
    EXPECT_EQ(ViewTestAccess::InVolumeSlider(*view)->GetValue(), 23);   // percent: 15000 of 65535
    // The line has no meter: the meter stays bound as it was.
    EXPECT_EQ(ViewTestAccess::InPeakControl(*view), kNoMixerId);
}

}  // namespace
