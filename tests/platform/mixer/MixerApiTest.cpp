// The mixer functions' checks of handles and records, on a scripted device.
#include "platform/mixer/MixerApi.h"
#include "tests/doubles/ScriptedMixer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Drives the mixer functions against a device described entirely in memory, so that bad handles,
// flags and record sizes can be provoked at will. BuildDevice fills the script with one recording
// destination, its two-item selector and one microphone line. Each test installs the script's
// factory before its first mixerOpen and keeps it in scope until the end, so that device 0 is the
// scripted one. One test runs a table of detail requests over a single open handle; the other
// follows handles through close and reopen.
constexpr DWORD kVolume = 0x11;
constexpr DWORD kSelector = 0x21;

void BuildDevice(ScriptedMixer& script)
{
    MixerControlDesc volume;
    volume.id = kVolume;
    volume.type = MIXERCONTROL_CONTROLTYPE_VOLUME;
    volume.maximum = 65535;
    MixerControlDesc selector;
    selector.id = kSelector;
    selector.type = MIXERCONTROL_CONTROLTYPE_MUX;
    // MULTIPLE is added to whatever flags the description starts with; a control marked so is
    // asked for one entry per item, here two.
    selector.flags |= MIXERCONTROL_CONTROLF_MULTIPLE;
    // The first number of each item is a line id: 0x2 is the microphone line built below.
    selector.items = {{0x2, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic"}, {0x3, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line"}};

    MixerDestinationDesc recording;
    recording.line.lineId = 0x1;
    recording.line.componentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    recording.line.controls = {selector};
    MixerLineDesc mic;
    mic.lineId = 0x2;
    mic.componentType = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    // 82 characters against the 64 bytes of szName, so 63 of them and the zero are all that can
    // arrive.
    mic.name = "A microphone with a name far longer than the sixty-three characters a record holds";
    mic.controls = {volume};
    recording.sources = {mic};
    // Descriptions are nested by copy, so each has to be complete before it goes into its parent;
    // a later change to mic or recording would not reach the script.
    script.Topology().destinations = {recording};
    script.SetValues(kVolume, {1234});
    // One value per item in item order, so {1, 0} selects "Mic".
    script.SetValues(kSelector, {1, 0});
}

HMIXEROBJ Object(HMIXER mixer) { return reinterpret_cast<HMIXEROBJ>(mixer); }

struct DetailsCase {
    const char* name;
    DWORD control, channels, items, entrySize, query;
    MMRESULT expected;
};

TEST(MixerApi, ChecksDetailRequestsAndWritesOnlyOnSuccess)
{
    ScriptedMixer script;
    BuildDevice(script);
    ScopedMixerDeviceFactory devices(script.Factory());
    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, nullptr, CALLBACK_NULL), MMSYSERR_NOERROR);

    // The first three rows are valid requests. Each later row breaks one rule, such as asking for
    // 1 item of a selector that has 2.
    const DetailsCase cases[] = {
        {"one value", kVolume, 1, 0, 4, MIXER_GETCONTROLDETAILSF_VALUE, MMSYSERR_NOERROR},
        {"items of a MUX", kSelector, 1, 2, 4, MIXER_GETCONTROLDETAILSF_VALUE, MMSYSERR_NOERROR},
        {"texts of a MUX", kSelector, 1, 2, sizeof(MIXERCONTROLDETAILS_LISTTEXTA), MIXER_GETCONTROLDETAILSF_LISTTEXT,
         MMSYSERR_NOERROR},
        {"unknown control", 0x99, 1, 0, 4, MIXER_GETCONTROLDETAILSF_VALUE, MIXERR_INVALCONTROL},
        {"two channels of a uniform control", kVolume, 2, 0, 4, MIXER_GETCONTROLDETAILSF_VALUE, MMSYSERR_INVALPARAM},
        {"items of a single value", kVolume, 1, 2, 4, MIXER_GETCONTROLDETAILSF_VALUE, MMSYSERR_INVALPARAM},
        {"too few items", kSelector, 1, 1, 4, MIXER_GETCONTROLDETAILSF_VALUE, MMSYSERR_INVALPARAM},
        {"texts of a single value", kVolume, 1, 0, sizeof(MIXERCONTROLDETAILS_LISTTEXTA),
         MIXER_GETCONTROLDETAILSF_LISTTEXT, MMSYSERR_INVALPARAM},
        {"short text entries", kSelector, 1, 2, 4, MIXER_GETCONTROLDETAILSF_LISTTEXT, MMSYSERR_INVALPARAM},
        {"unknown query", kVolume, 1, 0, 4, 0x7, MMSYSERR_INVALFLAG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Room for four text entries, while the largest valid row fills two (1 channel times 2
        // items). The 0xEE filling shows whether a refused call wrote at the front.
        unsigned char buffer[4 * sizeof(MIXERCONTROLDETAILS_LISTTEXTA)];
        std::memset(buffer, 0xEE, sizeof buffer);
        MIXERCONTROLDETAILS details{};
        details.cbStruct = sizeof details;
        details.dwControlID = c.control;
        details.cChannels = c.channels;
        details.cMultipleItems = c.items;
        details.cbDetails = c.entrySize;
        details.paDetails = buffer;
        EXPECT_EQ(mixerGetControlDetailsA(Object(mixer), &details, c.query), c.expected);
        if (c.expected != MMSYSERR_NOERROR) {
            EXPECT_EQ(buffer[0], 0xEE);
        }
    }

    // Names are cut to fit, with a terminating zero.
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    line.dwLineID = 0x2;
    ASSERT_EQ(mixerGetLineInfoA(Object(mixer), &line, MIXER_GETLINEINFOF_LINEID), MMSYSERR_NOERROR);
    EXPECT_EQ(std::strlen(line.szName), 63u);
    // Masked, because other line flags may be set beside this one.
    EXPECT_EQ(line.fdwLine & MIXERLINE_LINEF_SOURCE, MIXERLINE_LINEF_SOURCE);

    // The line id is still the valid 0x2, which leaves the short size as the reason for the
    // refusal.
    line.cbStruct = sizeof line - 4;
    EXPECT_EQ(mixerGetLineInfoA(Object(mixer), &line, MIXER_GETLINEINFOF_LINEID), MMSYSERR_INVALPARAM);

    EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
}

TEST(MixerApi, RefusesClosedAndUnknownHandles)
{
    ScriptedMixer script;
    BuildDevice(script);
    ScopedMixerDeviceFactory devices(script.Factory());
    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, nullptr, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);

    // This second handle stays open while the closed one is tried, so a reused value would make
    // the stale calls succeed.
    HMIXER again = nullptr;
    ASSERT_EQ(mixerOpen(&again, 0, nullptr, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_NE(again, mixer);  // handles are not reused

    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    MIXERCAPSA caps{};
    EXPECT_EQ(mixerGetLineInfoA(Object(mixer), &line, MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(mixer), &caps, sizeof caps), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mixerSetMetering(mixer, TRUE), MMSYSERR_INVALHANDLE);
    // mixer still holds the stale handle here, so the null seen next proves that a failed open
    // clears the output.
    EXPECT_EQ(mixerOpen(&mixer, 1, nullptr, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(mixer, nullptr);

    EXPECT_EQ(mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(again), &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.cDestinations, 1u);
    EXPECT_EQ(mixerClose(again), MMSYSERR_NOERROR);
    // Two successful opens and two successful closes balance to 0; the refused close and the
    // failed open must not count.
    EXPECT_EQ(script.OpenHandles(), 0);
}

}  // namespace
