// CMixer against a scripted mixer device: which lines and controls it finds,
// which requests it makes in which order, and how handles are shared and
// closed.
#include "platform/mixer/Mixer.h"

#include "tests/doubles/ScriptedMixer.h"
#include "tests/support/ScriptedLines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

using test_support::Line;
using Calls = std::vector<std::string>;

// Exposes the result of the last mixer call.
class InspectableMixer : public CMixer {
public:
    MMRESULT LastError() const { return m_nLastError; }
};

// Describes one control for the scripted topology. Without items it is a plain control with the
// range up to 65535; with items it becomes a list control, as the selectors need.
MixerControlDesc Control(DWORD id, DWORD type, std::vector<MixerListItem> items = {})
{
    MixerControlDesc control;
    control.id = id;
    control.type = type;
    control.shortName = "Control";
    control.maximum = 65535;
    if (!items.empty()) {
        control.flags |= MIXERCONTROL_CONTROLF_MULTIPLE;
        control.items = std::move(items);
        // Each item of a list is either off or on, so the maximum drops from 65535 to 1.
        control.maximum = 1;
    }
    return control;
}

// dest 0 "Speakers": Wave (volume 0x1011, peak 0x1012)
// dest 1 "Recording": Line In, Mic A, Mic B; MUX 0x2001 over the three
// dest 2 "Second Recording": Mic C; multiple-select 0x3001 over it
void BuildDevice(ScriptedMixer& script, DWORD secondSelectorType = MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT)
{
    // A reference, so the assignments below change the script's own topology and not a copy.
    auto& topology = script.Topology();
    topology.productName = "Scripted";

    MixerDestinationDesc speakers;
    speakers.line = Line(0x100, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speakers");
    speakers.sources.push_back(Line(0x101, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave",
                                    {Control(0x1011, MIXERCONTROL_CONTROLTYPE_VOLUME),
                                     Control(0x1012, MIXERCONTROL_CONTROLTYPE_PEAKMETER)}));

    MixerDestinationDesc recording;
    // The first number of each MUX item is the id of the source line it selects, so these must
    // match the ids of the three sources added below.
    recording.line = Line(0x200, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording",
                          {Control(0x2001, MIXERCONTROL_CONTROLTYPE_MUX,
                                   {{0x201, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In"},
                                    {0x202, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic A"},
                                    {0x203, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic B"}})});
    // The order of the sources sets their index: Line In is 0, Mic A is 1 and Mic B is 2. The
    // searches for the higher index depend on two microphones standing here in this order.
    recording.sources.push_back(Line(0x201, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In",
                                     {Control(0x2011, MIXERCONTROL_CONTROLTYPE_VOLUME)}));
    recording.sources.push_back(Line(0x202, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic A",
                                     {Control(0x2021, MIXERCONTROL_CONTROLTYPE_VOLUME)}));
    recording.sources.push_back(Line(0x203, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic B",
                                     {Control(0x2031, MIXERCONTROL_CONTROLTYPE_VOLUME)}));

    MixerDestinationDesc second;
    // The selector lists three items although only Mic C is added as a source line. The selection
    // tests address items by index and need indices 0 to 2. The control type is a parameter so
    // that the same layout can stand for each kind of selector.
    second.line = Line(0x300, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Second Recording",
                       {Control(0x3001, secondSelectorType,
                                {{0x301, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic C"},
                                 {0x302, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line C"},
                                 {0x303, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Aux C"}})});
    second.sources.push_back(Line(0x301, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic C",
                                  {Control(0x3011, MIXERCONTROL_CONTROLTYPE_VOLUME)}));

    // The position in this list is the destination index. Destinations 1 and 2 share the wave-in
    // type, which is what makes the search order visible.
    topology.destinations = {speakers, recording, second};
}

// Looks at every byte of the record, so leftovers behind the end of a name or in a field no test
// reads count as well.
bool AllZero(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i]) return false;
    return true;
}

// Gives each test a freshly built device, so scripted faults and changed values do not carry over
// from one test to the next.
class CMixerTest : public ::testing::Test {
protected:
    void SetUp() override { BuildDevice(m_script); }

    ScriptedMixer m_script;
    // Takes its factory from m_script, so it must stay declared after it; members are initialized
    // in order of declaration and destroyed in reverse.
    ScopedMixerDeviceFactory m_devices{m_script.Factory()};
};

// ---- finding lines --------------------------------------------------------

struct LineCase {
    const char* name;
    // Sets up a fault before the mixer is opened; null means the device works normally.
    std::function<void(ScriptedMixer&)> script;
    // The lookup under test. Its result is compared with `found`, and the record it fills with
    // `lineId`.
    std::function<BOOL(CMixer&, MIXERLINEA&)> lookup;
    BOOL found;
    DWORD lineId;  // when found
    // The exact requests in order, counted from after the mixer was opened.
    Calls calls;
    // The code that the last request left behind, which can be an error code or none even when the
    // search simply found nothing.
    MMRESULT lastError;
};

// Searches run from the highest index down. For the wave-in type the first read, destination 2,
// already matches and gives 0x300. If that read fails, the search goes on to destination 1 and
// gives 0x200, and the later success clears the error. A failing source read, by contrast, ends
// the search. Type 0 picks a destination by index and needs no search: index 3 of 3 is refused
// after the capabilities alone. Source lookups start from the given destination and do not ask for
// capabilities.
const LineCase kLineCases[] = {
    {"two wave-in destinations: the higher index wins", nullptr,
     [](CMixer& m, MIXERLINEA& l) { return m.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &l); }, TRUE,
     0x300, {"caps", "line dest 2"}, MMSYSERR_NOERROR},
    {"a destination whose read fails is skipped",
     [](ScriptedMixer& s) { s.FailDestination(2, MMSYSERR_ERROR); },
     [](CMixer& m, MIXERLINEA& l) { return m.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &l); }, TRUE,
     0x200, {"caps", "line dest 2", "line dest 1"}, MMSYSERR_NOERROR},
    {"no destination of the type", nullptr,
     [](CMixer& m, MIXERLINEA& l) { return m.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_HEADPHONES, &l); },
     FALSE, 0, {"caps", "line dest 2", "line dest 1", "line dest 0"}, MMSYSERR_NOERROR},
    {"the last destination's read fails and nothing matches",
     [](ScriptedMixer& s) { s.FailDestination(0, MMSYSERR_NODRIVER); },
     [](CMixer& m, MIXERLINEA& l) { return m.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, &l); },
     FALSE, 0, {"caps", "line dest 2", "line dest 1", "line dest 0"}, MMSYSERR_NODRIVER},
    {"type 0 with an index at the count", nullptr,
     [](CMixer& m, MIXERLINEA& l) { return m.GetDestinationLine(0, &l, 3); }, FALSE, 0, {"caps"},
     MMSYSERR_NOERROR},
    {"type 0 without an index", nullptr,
     [](CMixer& m, MIXERLINEA& l) { return m.GetDestinationLine(0, &l); }, FALSE, 0, {"caps"}, MMSYSERR_NOERROR},
    {"type 0 by index", nullptr, [](CMixer& m, MIXERLINEA& l) { return m.GetDestinationLine(0, &l, 1); }, TRUE,
     0x200, {"caps", "line dest 1"}, MMSYSERR_NOERROR},
    {"type 0 by index, read fails", [](ScriptedMixer& s) { s.FailDestination(1, MMSYSERR_ERROR); },
     [](CMixer& m, MIXERLINEA& l) { return m.GetDestinationLine(0, &l, 1); }, FALSE, 0, {"caps", "line dest 1"},
     MMSYSERR_ERROR},
    {"capabilities cannot be read", [](ScriptedMixer& s) { s.FailCaps(MMSYSERR_NODRIVER); },
     [](CMixer& m, MIXERLINEA& l) { return m.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &l); }, FALSE,
     0, {"caps"}, MMSYSERR_NODRIVER},
    {"two microphones: the higher index wins", nullptr,
     [](CMixer& m, MIXERLINEA& l) { return m.GetSourceLine(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, &l, 1); }, TRUE,
     0x203, {"line dest 1", "line dest 1 src 2"}, MMSYSERR_NOERROR},
    {"a failing source read ends the search", [](ScriptedMixer& s) { s.FailSource(1, 2, MMSYSERR_ERROR); },
     [](CMixer& m, MIXERLINEA& l) { return m.GetSourceLine(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, &l, 1); },
     FALSE, 0, {"line dest 1", "line dest 1 src 2"}, MMSYSERR_ERROR},
    {"a source further down", nullptr,
     [](CMixer& m, MIXERLINEA& l) { return m.GetSourceLine(MIXERLINE_COMPONENTTYPE_SRC_LINE, &l, 1); }, TRUE,
     0x201, {"line dest 1", "line dest 1 src 2", "line dest 1 src 1", "line dest 1 src 0"}, MMSYSERR_NOERROR},
    {"no source of the type", nullptr,
     [](CMixer& m, MIXERLINEA& l) { return m.GetSourceLine(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, &l, 1); }, FALSE,
     0, {"line dest 1", "line dest 1 src 2", "line dest 1 src 1", "line dest 1 src 0"}, MMSYSERR_NOERROR},
    {"source type 0", nullptr, [](CMixer& m, MIXERLINEA& l) { return m.GetSourceLine(0, &l, 1); }, FALSE, 0,
     {"line dest 1"}, MMSYSERR_NOERROR},
    {"the destination of a source lookup cannot be read",
     [](ScriptedMixer& s) { s.FailDestination(1, MMSYSERR_ERROR); },
     [](CMixer& m, MIXERLINEA& l) { return m.GetSourceLine(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, &l, 1); },
     FALSE, 0, {"line dest 1"}, MMSYSERR_ERROR},
    {"a line by id", nullptr, [](CMixer& m, MIXERLINEA& l) { return m.GetLineInfoByID(0x202, &l); }, TRUE, 0x202,
     {"line id 0x00000202"}, MMSYSERR_NOERROR},
    {"an unknown line id", nullptr, [](CMixer& m, MIXERLINEA& l) { return m.GetLineInfoByID(0x999, &l); }, FALSE,
     0, {"line id 0x00000999"}, MIXERR_INVALLINE},
};

TEST_F(CMixerTest, FindsLinesInTheirSearchOrder)
{
    for (const auto& c : kLineCases) {
        SCOPED_TRACE(c.name);
        // A device of its own for each case, because the faults are set per case and must not
        // reach the next one.
        ScriptedMixer script;
        BuildDevice(script);
        // Calling an empty std::function throws, so cases without a fault are skipped here.
        if (c.script) c.script(script);
        // Must be in place before Open, which gets its device through the factory. Declared before
        // the mixer, it also outlives it.
        ScopedMixerDeviceFactory devices(script.Factory());
        InspectableMixer mixer;
        ASSERT_TRUE(mixer.Open(0, nullptr));
        // Opening is logged too, and the expected calls start with the lookup.
        script.ClearCalls();

        MIXERLINEA line;
        // With this filler, a line id that the lookup forgot to write reads 0xA5A5A5A5, which
        // matches no case.
        std::memset(&line, 0xA5, sizeof line);
        line.cbStruct = sizeof line;
        EXPECT_EQ(c.lookup(mixer, line), c.found);
        EXPECT_EQ(script.Calls(), c.calls);
        EXPECT_EQ(mixer.LastError(), c.lastError);
        // After a failed lookup there is no id to compare; the next test covers what the record
        // holds then.
        if (c.found) {
            EXPECT_EQ(line.dwLineID, c.lineId);
        }
    }
}

// Covers two ways to fail: an index refused before any line is read, and a source search that
// reads every source without a match. The second must not leave the last line it looked at in the
// caller's record.
TEST_F(CMixerTest, FailedSearchesLeaveAllZeroRecords)
{
    CMixer mixer;
    ASSERT_TRUE(mixer.Open(0, nullptr));
    MIXERLINEA line;
    // Non-zero filler, so that zeros found afterwards can only come from the lookup.
    std::memset(&line, 0xA5, sizeof line);
    EXPECT_FALSE(mixer.GetDestinationLine(0, &line, 3));
    EXPECT_TRUE(AllZero(&line, sizeof line));
    // Filled again because the first lookup has just zeroed the record, and the second check would
    // otherwise pass without any work being done.
    std::memset(&line, 0xA5, sizeof line);
    EXPECT_FALSE(mixer.GetSourceLine(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, &line, 1));
    EXPECT_TRUE(AllZero(&line, sizeof line));
}

TEST_F(CMixerTest, FoundLinesCarryWhatTheViewReads)
{
    CMixer mixer;
    ASSERT_TRUE(mixer.Open(0, nullptr));
    MIXERLINEA line;
    ASSERT_TRUE(mixer.GetSourceLine(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, &line, 1));
    // The size is the sum of ten 4-byte fields (40), the two names (16 + 64) and the target record
    // (48), so a change in field width or packing shows up here.
    EXPECT_EQ(line.cbStruct, 168u);
    EXPECT_EQ(line.dwDestination, 1u);
    // Mic B is the third source of destination 1, hence index 2; Mic A at index 1 is passed over.
    EXPECT_EQ(line.dwSource, 2u);
    EXPECT_EQ(line.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);
    EXPECT_STREQ(line.szName, "Mic B");
    // Reuses the record, so the values of the microphone line must be overwritten by those of the
    // destination.
    ASSERT_TRUE(mixer.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, &line));
    EXPECT_EQ(line.dwDestination, 0u);
    // Speakers has one source, Wave.
    EXPECT_EQ(line.cConnections, 1u);
}

// ---- finding controls -----------------------------------------------------

TEST_F(CMixerTest, FindsControls)
{
    CMixer mixer;
    ASSERT_TRUE(mixer.Open(0, nullptr));
    m_script.ClearCalls();

    MIXERCONTROLA control;
    // Goes through all three steps in one call: find the destination by type, find the source
    // below it, then ask that source line for the control.
    ASSERT_TRUE(mixer.GetSourceLineControl(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
                                           MIXERCONTROL_CONTROLTYPE_PEAKMETER, &control));
    EXPECT_EQ(control.dwControlID, 0x1012u);
    EXPECT_EQ(m_script.Calls(), (Calls{"caps", "line dest 2", "line dest 1", "line dest 0", "line dest 0",
                                       "line dest 0 src 0", "controls line 0x00000101 type 0x10020001"}));

    m_script.ClearCalls();
    MIXERCONTROLA untouched;
    // Filler to show that the caller's control record is not written when the search stops early.
    // Line lookups differ here: they zero their record on failure.
    std::memset(&untouched, 0x5A, sizeof untouched);
    EXPECT_FALSE(mixer.GetSourceLineControl(MIXERLINE_COMPONENTTYPE_DST_HEADPHONES,
                                            MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, MIXERCONTROL_CONTROLTYPE_VOLUME,
                                            &untouched));
    // No destination has the headphones type, so the search ends after the three destinations and
    // neither sources nor controls are requested.
    EXPECT_EQ(m_script.Calls(), (Calls{"caps", "line dest 2", "line dest 1", "line dest 0"}));
    EXPECT_EQ(static_cast<unsigned char>(untouched.szName[0]), 0x5Au);

    EXPECT_FALSE(mixer.GetLineControl(0x201, MIXERCONTROL_CONTROLTYPE_PEAKMETER, &control));
}

TEST_F(CMixerTest, FindsTheInputSelectorInTypeOrder)
{
    CMixer mixer;
    ASSERT_TRUE(mixer.Open(0, nullptr));
    m_script.ClearCalls();
    MIXERCONTROLA selector;
    ASSERT_TRUE(mixer.FindInputSelector(0x200, &selector));
    EXPECT_EQ(selector.dwControlType, MIXERCONTROL_CONTROLTYPE_MUX);
    EXPECT_EQ(selector.cMultipleItems, 3u);
    EXPECT_EQ(m_script.Calls(), (Calls{"controls line 0x00000200 type 0x70010001"}));

    m_script.ClearCalls();
    ASSERT_TRUE(mixer.FindInputSelector(0x300, &selector));
    EXPECT_EQ(selector.dwControlID, 0x3001u);
    // Each type is a request of its own: MUX, then single-select, then multiple-select, which is
    // the type this line has. The search stops at the first hit, so changing the order changes
    // which selector wins on a line that has several.
    EXPECT_EQ(m_script.Calls(), (Calls{"controls line 0x00000300 type 0x70010001",
                                       "controls line 0x00000300 type 0x70010000",
                                       "controls line 0x00000300 type 0x71010000"}));

    // The Speakers line has no controls of its own, so every type comes up empty.
    EXPECT_FALSE(mixer.FindInputSelector(0x100, &selector));

    // The caller provides the array and its length, which must agree with the three items of the
    // selector.
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> items(3);
    ASSERT_TRUE(mixer.GetListText(0x2001, items.data(), 3));
    // Item 1 carries the id of the Mic A line, which is how an item is traced back to its source.
    EXPECT_EQ(items[1].dwParam1, 0x202u);
    EXPECT_STREQ(items[2].szName, "Mic B");
}

// ---- values ---------------------------------------------------------------

TEST_F(CMixerTest, ReadsAndWritesOneValueForAllChannels)
{
    CMixer mixer;
    ASSERT_TRUE(mixer.Open(0, nullptr));
    m_script.ClearCalls();
    // The call takes one number and no channel, and the log below shows it sent as a single value
    // ("ch 1") with no items.
    ASSERT_TRUE(mixer.SetControlValue(0x1011, 40000));
    DWORD value = 0;
    ASSERT_TRUE(mixer.GetControlValue(0x1011, &value));
    EXPECT_EQ(value, 40000u);
    EXPECT_EQ(m_script.Calls(), (Calls{"set 0x00001011 ch 1 items 0: 40000", "get 0x00001011 ch 1 items 0"}));

    m_script.FailControlRead(0x1011, MMSYSERR_ERROR);
    // A value the device does not hold, so the check after the failed read shows that the caller's
    // variable was left alone.
    value = 7;
    EXPECT_FALSE(mixer.GetControlValue(0x1011, &value));
    EXPECT_EQ(value, 7u);
    m_script.FailControlWrite(0x1011, MMSYSERR_ERROR);
    EXPECT_FALSE(mixer.SetControlValue(0x1011, 1));
}

// One selection: the kind of selector, the item states before it, the item to choose, and the
// result and requests expected.
struct SelectCase {
    DWORD selectorType;
    std::vector<DWORD> before;
    // Zero-based index into the items, not a line id.
    DWORD item;
    BOOL result;
    Calls calls;
};

// Exclusive kinds are written without a read, because only the chosen item may be on: 1 0 0 with
// item 2 becomes 0 0 1. The kinds that allow several items are read first so that the others keep
// their state: 1 0 0 with item 2 becomes 1 0 1. Index 3 of three items is refused before any
// request.
TEST(CMixerSelectInput, WritesPerSelectorKind)
{
    const SelectCase cases[] = {
        {MIXERCONTROL_CONTROLTYPE_MUX, {1, 0, 0}, 2, TRUE, {"set 0x00003001 ch 1 items 3: 0 0 1"}},
        {MIXERCONTROL_CONTROLTYPE_SINGLESELECT, {1, 0, 0}, 1, TRUE, {"set 0x00003001 ch 1 items 3: 0 1 0"}},
        {MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT, {1, 0, 0}, 2, TRUE,
         {"get 0x00003001 ch 1 items 3", "set 0x00003001 ch 1 items 3: 1 0 1"}},
        {MIXERCONTROL_CONTROLTYPE_MIXER, {0, 1, 0}, 0, TRUE,
         {"get 0x00003001 ch 1 items 3", "set 0x00003001 ch 1 items 3: 1 1 0"}},
        {MIXERCONTROL_CONTROLTYPE_MUX, {1, 0, 0}, 3, FALSE, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.selectorType << " item " << c.item);
        ScriptedMixer script;
        BuildDevice(script, c.selectorType);
        // Item 0 or 1 is already on at the start, so the written values show whether the earlier
        // choice was dropped or kept.
        script.SetValues(0x3001, c.before);
        ScopedMixerDeviceFactory devices(script.Factory());
        CMixer mixer;
        ASSERT_TRUE(mixer.Open(0, nullptr));
        MIXERCONTROLA selector;
        // SelectInput works from this record, so it is fetched from the device as a caller would
        // do it and not filled in by hand.
        ASSERT_TRUE(mixer.FindInputSelector(0x300, &selector));
        // Drops the requests made by opening and by finding the selector; the case lists only
        // those of the selection.
        script.ClearCalls();
        EXPECT_EQ(mixer.SelectInput(selector, c.item), c.result);
        EXPECT_EQ(script.Calls(), c.calls);
    }
}

TEST_F(CMixerTest, SelectInputWithoutItemsWritesNothing)
{
    CMixer mixer;
    ASSERT_TRUE(mixer.Open(0, nullptr));
    // Zero-initialized, so the item count is 0 while the device's control 0x2001 has three items.
    // Item 0 is then already out of range, which shows that the count is taken from the record
    // passed in.
    MIXERCONTROLA selector{};
    selector.dwControlID = 0x2001;
    selector.dwControlType = MIXERCONTROL_CONTROLTYPE_MUX;
    m_script.ClearCalls();
    EXPECT_FALSE(mixer.SelectInput(selector, 0));
    EXPECT_TRUE(m_script.Calls().empty());
}

// ---- handles --------------------------------------------------------------

TEST_F(CMixerTest, EveryOperationFailsWithoutAHandleAndCallsNothing)
{
    // A second device in place of the fixture's, because this one has to refuse to open.
    ScriptedMixer failing;
    BuildDevice(failing);
    failing.FailOpen(MMSYSERR_NODRIVER);
    ScopedMixerDeviceFactory devices(failing.Factory());
    InspectableMixer mixer;
    EXPECT_FALSE(mixer.Open(0, nullptr));
    EXPECT_EQ(mixer.LastError(), MMSYSERR_NODRIVER);
    EXPECT_FALSE(mixer.IsOpen());
    // The failed attempt to open is logged as well and would spoil the check for an empty log at
    // the end.
    failing.ClearCalls();

    MIXERLINEA line;
    MIXERCONTROLA control{};
    // A count of zero is by itself enough for SelectInput to refuse, so the record starts out with
    // three items.
    control.cMultipleItems = 3;
    DWORD values[3] = {};
    MIXERCONTROLDETAILS_LISTTEXTA items[3];
    EXPECT_FALSE(mixer.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &line));
    EXPECT_FALSE(mixer.GetSourceLine(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, &line, 1));
    EXPECT_FALSE(mixer.GetLineInfoByID(0x200, &line));
    EXPECT_FALSE(mixer.GetLineControl(0x200, MIXERCONTROL_CONTROLTYPE_MUX, &control));
    EXPECT_FALSE(mixer.GetSourceLineControl(4, 0x1008, MIXERCONTROL_CONTROLTYPE_VOLUME, &control));
    EXPECT_FALSE(mixer.GetControlValue(0x1011, values));
    EXPECT_FALSE(mixer.GetListText(0x2001, items, 3));
    EXPECT_FALSE(mixer.GetItemValues(0x2001, values, 3));
    EXPECT_FALSE(mixer.SetControlValue(0x1011, 1));
    EXPECT_FALSE(mixer.SetItemValues(0x2001, values, 3));
    EXPECT_FALSE(mixer.FindInputSelector(0x200, &control));
    EXPECT_FALSE(mixer.SelectInput(control, 0));
    EXPECT_FALSE(mixer.SetMetering(TRUE));
    // Returning FALSE is not enough: an operation could have asked the device and failed there.
    // The empty log shows that each one stopped before that.
    EXPECT_TRUE(failing.Calls().empty());
}

TEST_F(CMixerTest, OpenClosesTheHandleItHeldFirst)
{
    {
        CMixer mixer;
        ASSERT_TRUE(mixer.Open(0, nullptr));
        // The old handle is closed before the new one is requested, so one mixer never holds two
        // handles at once.
        ASSERT_TRUE(mixer.Open(0, nullptr));
        EXPECT_EQ(m_script.OpenHandles(), 1);
        EXPECT_EQ(m_script.Calls(), (Calls{"open 0", "close", "open 0"}));

        m_script.FailOpen(MMSYSERR_NODRIVER);
        // The old handle is gone by the time the new one is refused. A failed reopen therefore
        // leaves the mixer closed and does not fall back to the handle it had.
        EXPECT_FALSE(mixer.Open(0, nullptr));
        EXPECT_FALSE(mixer.IsOpen());
        EXPECT_EQ(m_script.OpenHandles(), 0);
    }
    // Checked after the mixer is destroyed: no further "close" follows the failed open, so the
    // destructor closes only a handle it still holds.
    EXPECT_EQ(m_script.Calls(), (Calls{"open 0", "close", "open 0", "close", "open 0"}));
}

TEST_F(CMixerTest, ASharingObjectNeverClosesTheOwnersHandle)
{
    CMixer owner;
    ASSERT_TRUE(owner.Open(0, nullptr));
    {
        CMixer borrower;
        // Share returns the borrower itself, so the call can be chained.
        EXPECT_EQ(&borrower.Share(owner), &borrower);
        MIXERLINEA line;
        // The borrower never opened anything; the lookup works through the owner's handle.
        EXPECT_TRUE(borrower.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &line));
    }
    // The borrower is destroyed by now. Had it closed the shared handle, the count would be 0 and
    // the owner's lookup below would fail.
    EXPECT_EQ(m_script.OpenHandles(), 1);
    MIXERLINEA line;
    EXPECT_TRUE(owner.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &line));

    // Reopening a borrower gives it a handle of its own; the owner's stays open.
    {
        CMixer borrower;
        borrower.Share(owner);
        ASSERT_TRUE(borrower.Open(0, nullptr));
        // Open closes only a handle the object owns, so the borrowed one stays open beside the new
        // one and the count rises from 1 to 2.
        EXPECT_EQ(m_script.OpenHandles(), 2);
    }
    // Destroying the borrower closes the handle it opened for itself and brings the count back to
    // 1.
    EXPECT_EQ(m_script.OpenHandles(), 1);
    EXPECT_TRUE(owner.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &line));
}

TEST_F(CMixerTest, DestroyingTheOwnerClosesTheHandle)
{
    {
        CMixer owner;
        ASSERT_TRUE(owner.Open(0, nullptr));
        EXPECT_EQ(m_script.OpenHandles(), 1);
    }
    // Read outside the inner block, since the close happens in the owner's destructor.
    EXPECT_EQ(m_script.OpenHandles(), 0);
    EXPECT_EQ(m_script.Calls().back(), "close");
}

// Keeps every notice with its handle. Both methods lock, so notices may come in on a different
// thread from the one that reads them.
class RecordingReceiver : public IMixerChangeReceiver {
public:
    void OnMixerControlChange(HMIXER mixer, DWORD controlId) override
    {
        std::lock_guard lock(m_mutex);
        m_notices.push_back({mixer, controlId});
    }
    // Returns a copy made under the lock, so the caller can go through it while more notices
    // arrive.
    std::vector<std::pair<HMIXER, DWORD>> Notices()
    {
        std::lock_guard lock(m_mutex);
        return m_notices;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<HMIXER, DWORD>> m_notices;
};

TEST_F(CMixerTest, ChangeNoticesReachOnlyAReceiverOfAnOpenMixer)
{
    // Declared outside the block so that it outlives the mixer that refers to it.
    RecordingReceiver receiver;
    {
        CMixer withReceiver;
        CMixer without;
        ASSERT_TRUE(withReceiver.Open(0, &receiver));
        ASSERT_TRUE(without.Open(0, nullptr));
        // Both mixers are open on the device, but only one has a receiver, so one change must give
        // exactly one notice.
        m_script.Change(0x1011);
        // An ASSERT, because the lines below index the first notice and must not run on an empty
        // list.
        ASSERT_EQ(receiver.Notices().size(), 1u);
        EXPECT_EQ(receiver.Notices()[0].second, 0x1011u);
        EXPECT_NE(receiver.Notices()[0].first, nullptr);
    }
    // Both mixers are closed now. The count staying at 1 shows that closing also ends the notices
    // to the receiver.
    m_script.Change(0x2021);
    EXPECT_EQ(receiver.Notices().size(), 1u);
}

// Switching on and off each reach the device as one request, in the order they were made.
TEST_F(CMixerTest, MeteringIsPassedOn)
{
    CMixer mixer;
    ASSERT_TRUE(mixer.Open(0, nullptr));
    m_script.ClearCalls();
    EXPECT_TRUE(mixer.SetMetering(TRUE));
    EXPECT_TRUE(mixer.SetMetering(FALSE));
    EXPECT_EQ(m_script.Calls(), (Calls{"metering on", "metering off"}));
}

}  // namespace
