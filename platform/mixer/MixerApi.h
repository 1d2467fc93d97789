#pragma once
// The mixer interface: devices made of destination lines (where sound goes),
// source lines (what feeds them) and controls on the lines (volumes, peak
// meters, input selectors), read and written through fixed-layout records.
//
// Device 0 is the sound server (there is no device when none is reachable).
// Its layout:
//   destination 0 "Speakers" (DST_SPEAKERS) with one source "Wave" (SRC_WAVEOUT):
//       volume 0..65535 of the default output, peak meter -32768..32767 of
//       what it plays;
//   destination 1 "Recording" (DST_WAVEIN) with a MUX whose items are the
//       capture inputs (every source that is not an output's monitor, one item
//       per port when a source has several), each item's dwParam1 the line id
//       of a source line of this destination (SRC_MICROPHONE, SRC_LINE, ...)
//       that has a volume and a peak meter; selecting an item makes it the
//       server's default input.
// Line and control ids are derived from the device and port names, so they
// stay the same across runs.
//
// Thread safety: every function may be called from any thread; change
// notices arrive on the sound thread.

#include <cstdint>

#include "platform/ResultCodes.h"

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using BOOL = int;
using CHAR = char;
using UINT_PTR = std::uintptr_t;
using MMVERSION = UINT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Opaque handles; never dereferenced.
struct HMIXER__;
using HMIXER = HMIXER__*;
struct HMIXEROBJ__;
using HMIXEROBJ = HMIXEROBJ__*;  // an open HMIXER, cast

// Results besides the common ones of platform/ResultCodes.h.
inline constexpr MMRESULT MIXERR_INVALLINE = 1024;
inline constexpr MMRESULT MIXERR_INVALCONTROL = 1025;
inline constexpr MMRESULT MIXERR_INVALVALUE = 1026;

// Text sizes inside the records (with the terminating zero).
inline constexpr int MAXPNAMELEN = 32;
inline constexpr int MIXER_SHORT_NAME_CHARS = 16;
inline constexpr int MIXER_LONG_NAME_CHARS = 64;

// Open flags: with CALLBACK_RECEIVER the receiver given to mixerOpen gets a
// notice whenever a control's value changes, whoever changed it.
inline constexpr DWORD CALLBACK_NULL = 0x00000000;
inline constexpr DWORD CALLBACK_RECEIVER = 0x00010000;
// The number of the control-change message, for receivers that forward the
// notice as a message of their own.
inline constexpr UINT MM_MIXM_CONTROL_CHANGE = 0x3D1;

// How an HMIXEROBJ is meant (only handles are accepted).
inline constexpr DWORD MIXER_OBJECTF_HANDLE = 0x80000000;
inline constexpr DWORD MIXER_OBJECTF_MIXER = 0x00000000;
inline constexpr DWORD MIXER_OBJECTF_HMIXER = MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER;

// mixerGetLineInfoA queries.
inline constexpr DWORD MIXER_GETLINEINFOF_DESTINATION = 0x00000000;
inline constexpr DWORD MIXER_GETLINEINFOF_SOURCE = 0x00000001;
inline constexpr DWORD MIXER_GETLINEINFOF_LINEID = 0x00000002;
inline constexpr DWORD MIXER_GETLINEINFOF_COMPONENTTYPE = 0x00000003;
inline constexpr DWORD MIXER_GETLINEINFOF_TARGETTYPE = 0x00000004;
inline constexpr DWORD MIXER_GETLINEINFOF_QUERYMASK = 0x0000000F;

// mixerGetLineControlsA queries.
inline constexpr DWORD MIXER_GETLINECONTROLSF_ALL = 0x00000000;
inline constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYID = 0x00000001;
inline constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYTYPE = 0x00000002;
inline constexpr DWORD MIXER_GETLINECONTROLSF_QUERYMASK = 0x0000000F;

// mixerGetControlDetailsA / mixerSetControlDetails queries.
inline constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0x00000000;
inline constexpr DWORD MIXER_GETCONTROLDETAILSF_LISTTEXT = 0x00000001;
inline constexpr DWORD MIXER_GETCONTROLDETAILSF_QUERYMASK = 0x0000000F;
inline constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0x00000000;
inline constexpr DWORD MIXER_SETCONTROLDETAILSF_QUERYMASK = 0x0000000F;

// Line flags (MIXERLINEA::fdwLine).
inline constexpr DWORD MIXERLINE_LINEF_ACTIVE = 0x00000001;
inline constexpr DWORD MIXERLINE_LINEF_DISCONNECTED = 0x00008000;
inline constexpr DWORD MIXERLINE_LINEF_SOURCE = 0x80000000;

// Component types of lines.
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_UNDEFINED = 0;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_DIGITAL = 1;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_LINE = 2;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_MONITOR = 3;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_HEADPHONES = 5;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_TELEPHONE = 6;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 7;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_VOICEIN = 8;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED = 0x1000;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_DIGITAL = 0x1001;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1004;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE = 0x1006;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER = 0x1007;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY = 0x1009;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_ANALOG = 0x100A;

// Where a line's sound comes from or goes to (MIXERLINEA::Target.dwType).
inline constexpr DWORD MIXERLINE_TARGETTYPE_UNDEFINED = 0;
inline constexpr DWORD MIXERLINE_TARGETTYPE_WAVEOUT = 1;
inline constexpr DWORD MIXERLINE_TARGETTYPE_WAVEIN = 2;

// Control types.
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_PEAKMETER = 0x10020001;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_SINGLESELECT = 0x70010000;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT = 0x71010000;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_MIXER = 0x71010001;

// Control flags (MIXERCONTROLA::fdwControl). A UNIFORM control is read and
// written as one channel; a MULTIPLE control has cMultipleItems items.
inline constexpr DWORD MIXERCONTROL_CONTROLF_UNIFORM = 0x00000001;
inline constexpr DWORD MIXERCONTROL_CONTROLF_MULTIPLE = 0x00000002;
inline constexpr DWORD MIXERCONTROL_CONTROLF_DISABLED = 0x80000000;

struct MIXERCAPSA {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    DWORD fdwSupport;
    DWORD cDestinations;
};

struct MIXERLINEA {
    DWORD cbStruct;
    DWORD dwDestination;
    DWORD dwSource;
    DWORD dwLineID;
    DWORD fdwLine;
    DWORD dwUser;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;
    DWORD cControls;
    CHAR szShortName[MIXER_SHORT_NAME_CHARS];
    CHAR szName[MIXER_LONG_NAME_CHARS];
    struct {
        DWORD dwType;
        DWORD dwDeviceID;
        WORD wMid;
        WORD wPid;
        MMVERSION vDriverVersion;
        CHAR szPname[MAXPNAMELEN];
    } Target;
};

struct MIXERCONTROLA {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
    CHAR szShortName[MIXER_SHORT_NAME_CHARS];
    CHAR szName[MIXER_LONG_NAME_CHARS];
    union {
        struct {
            LONG lMinimum;
            LONG lMaximum;
        };
        struct {
            DWORD dwMinimum;
            DWORD dwMaximum;
        };
        DWORD dwReserved[6];
    } Bounds;
    union {
        DWORD cSteps;
        DWORD cbCustomData;
        DWORD dwReserved[6];
    } Metrics;
};

struct MIXERLINECONTROLSA {
    DWORD cbStruct;
    DWORD dwLineID;
    union {
        DWORD dwControlID;    // MIXER_GETLINECONTROLSF_ONEBYID
        DWORD dwControlType;  // MIXER_GETLINECONTROLSF_ONEBYTYPE
    };
    DWORD cControls;
    DWORD cbmxctrl;
    MIXERCONTROLA* pamxctrl;
};

// paDetails holds cChannels * max(cMultipleItems, 1) entries of cbDetails
// bytes: 4-byte values (MIXERCONTROLDETAILS_UNSIGNED/_SIGNED/_BOOLEAN) or
// list texts.
struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    DWORD cMultipleItems;
    DWORD cbDetails;
    void* paDetails;
};

struct MIXERCONTROLDETAILS_LISTTEXTA {
    DWORD dwParam1;  // input selector item: line id of the source it selects
    DWORD dwParam2;  // that line's component type
    CHAR szName[MIXER_LONG_NAME_CHARS];
};

struct MIXERCONTROLDETAILS_UNSIGNED { DWORD dwValue; };
struct MIXERCONTROLDETAILS_SIGNED { LONG lValue; };
struct MIXERCONTROLDETAILS_BOOLEAN { LONG fValue; };

// The records without pointers have fixed sizes; the two with a pointer
// (MIXERLINECONTROLSA, MIXERCONTROLDETAILS) follow the build's pointer size
// (24 bytes with 32-bit pointers, 32 with 64-bit ones). Set cbStruct with sizeof.
static_assert(sizeof(MIXERCAPSA) == 48);
static_assert(sizeof(MIXERLINEA) == 168);
static_assert(sizeof(MIXERCONTROLA) == 148);
static_assert(sizeof(MIXERCONTROLDETAILS_LISTTEXTA) == 72);
static_assert(sizeof(MIXERCONTROLDETAILS_UNSIGNED) == 4);

// Receives change notices of one open mixer, on the sound thread. It must
// return quickly and must not call the mixer functions; forward the notice to
// your own thread instead. No notice arrives once mixerClose has returned.
class IMixerChangeReceiver {
public:
    virtual void OnMixerControlChange(HMIXER mixer, DWORD controlId) = 0;

protected:
    ~IMixerChangeReceiver() = default;
};

// Opens device uMxId. fdwOpen is CALLBACK_NULL or CALLBACK_RECEIVER (then
// `receiver` gets the change notices). MMSYSERR_BADDEVICEID when there is no
// such device (device 0: no sound server reachable within about 2 s).
MMRESULT mixerOpen(HMIXER* phmx, UINT uMxId, IMixerChangeReceiver* receiver, DWORD fdwOpen);
// Closes the handle: pending volume writes are delivered, every stream the
// mixer opened on the server is closed, and no notice follows.
MMRESULT mixerClose(HMIXER hmx);
// uMxId is a device index or an open HMIXER cast to UINT_PTR. Copies at most
// cbmxcaps bytes.
MMRESULT mixerGetDevCapsA(UINT_PTR uMxId, MIXERCAPSA* pmxcaps, UINT cbmxcaps);
// cbStruct must be sizeof(MIXERLINEA); the query's input members
// (dwDestination, dwSource, dwLineID or dwComponentType) select the line.
MMRESULT mixerGetLineInfoA(HMIXEROBJ hmxobj, MIXERLINEA* pmxl, DWORD fdwInfo);
// ONEBYTYPE: the first control of dwControlType on dwLineID (cControls 1);
// ONEBYID: the control dwControlID (dwLineID is set to its line);
// ALL: every control of the line (cControls must be the line's cControls).
MMRESULT mixerGetLineControlsA(HMIXEROBJ hmxobj, MIXERLINECONTROLSA* pmxlc, DWORD fdwControls);
// VALUE: 4-byte values; LISTTEXT: the items of a MULTIPLE control.
// cChannels must be 1 for UNIFORM controls; cMultipleItems must be 0 for a
// single-valued control and the control's cMultipleItems otherwise.
MMRESULT mixerGetControlDetailsA(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails);
// Writes values. On the sound server a volume write returns at once and
// reaches the server at most about every 100 ms while a slider is dragged
// (the last value always arrives; reads return the written value meanwhile);
// a MUX write needs exactly one item set and returns after the server took it.
MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, const MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails);

// Peak meters read live levels only while metering is active (it starts
// inactive). Metering holds a peak-detecting stream open on each input whose
// meter is read, and desktops show such an input as in use: activate it only
// while the user looks at the meters (window active) or a recording runs.
// When inactive, the streams are paused at once and closed soon after, and
// the meters read 0.
MMRESULT mixerSetMetering(HMIXER hmx, BOOL active);
