#pragma once
// The one view of the sound document: a form with the position slider and
// the two columns of level controls. It owns every MCI device the program
// opens ("snd", "sndtemp", "snd2", "sndlen") and the mixer the level
// controls work on. Playing, paused, stopped or recording is never stored:
// it is asked of the device whenever a decision needs it.
//
// Where the handlers live: view/Playback.cpp (sound commands, their enabling
// rules, the end-of-play notice), view/PositionDisplay.cpp (timer ticks,
// seeking, the mode/position/length panes, drawing), view/LevelControls.cpp
// (volume sliders and peak meters). Commands of the layers above (recording,
// the edits, the audio source) are handler objects the view is given: what
// its own table does not handle goes on to them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/docview.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "platform/mci/Mci.h"
#include "platform/mixer/Mixer.h"
#include "view/SoundDevice.h"
#include "view/SoundPrintout.h"
#include "view/WaveformView.h"

class CLevelMeter;
class CMainFrame;
class CPelorandDoc;

// Timer 1 polls the position while playing or recording; timer 2 the meters.
inline constexpr int kPlayTimerId = 1;
inline constexpr int kMeterTimerId = 2;
inline constexpr int kTimerPeriodMs = 200;
// A mixer line or control id that names none.
inline constexpr std::uint32_t kNoMixerId = 0xFFFFFFFF;

class CPelorandView : public wxView,
                      public IMciNotifyReceiver,
                      public IMixerControlListener,
                      private IWaveformOwner {
public:
    CPelorandView();
    ~CPelorandView() override;

    CPelorandDoc* GetDocument() const;
    CMainFrame* GetMainFrame() const;
    // The form window holding the controls.
    wxWindow* GetForm() const { return m_form; }

    // wxView.
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC* dc) override;                       // PositionDisplay.cpp
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    void OnChangeFilename() override;
    wxPrintout* OnCreatePrintout() override;

    // Runs after the window is first shown and after every New and Open.
    void OnInitialUpdate();

    // A command string as it stands, through the devices' one channel
    // (view/SoundDevice.h has the typed commands). `notify` is the view for
    // commands that carry "notify" and for "resume snd", else none.
    unsigned long SendMci(std::string_view command, std::string& reply,
                          IMciNotifyReceiver* notify = nullptr);
    bool ProbeCanPlay();
    // Length of the sound in `path`, in milliseconds; 0 when unknown.
    std::uint32_t GetSoundLength(const std::string& path);
    // Lets the user interface run while a command waits.
    void PumpMessages();
    static std::string GetMciErrorText(unsigned long error);

    // Commands the view does not handle itself go on to `handler`, which
    // the view owns from here on (handlers are asked in the order given).
    void AddCommandHandler(std::unique_ptr<wxEvtHandler> handler);

    // What the sound commands know of the sound server and the sound.
    bool CanPlay() const { return m_bCanPlay; }
    bool CanSave() const { return m_bCanSave; }
    bool CanRecord() const { return m_bCanRecord; }
    // Milliseconds; 0: no playable sound.
    std::uint32_t GetLength() const { return m_nLength; }
    // The sound is no longer the measured one (a recording the document has
    // not adopted yet); the slider is left as it is.
    void ForgetLength() { m_nLength = 0; }
    // The length of the document's working file: the position slider spans
    // it and is enabled when there is something to play; `rewind` puts its
    // thumb at 0.
    void ReloadSoundLength(bool rewind);
    // The slider's position, in milliseconds: where Play, Record and the
    // cuts start from.
    int GetSliderPosition() const;
    // The device id of "snd" or "sndtemp" while one is open; 0 when none.
    // Notices of any other device are stale.
    std::uint32_t GetOpenDevice() const { return m_nDeviceID; }
    void SetOpenDevice(std::uint32_t deviceId) { m_nDeviceID = deviceId; }
    bool IsAutoRewind() const { return m_bAutoRewind; }

    // Timer 1, keeping m_nPlayTimer at its id while it runs: the position
    // poll of playing and recording; a recording runs until it stops.
    void StartPlayTimer();
    void KillPlayTimer();
    bool IsPlayTimerRunning() const { return m_nPlayTimer != 0; }
    // Sound > Stop, as the command does it (the end of the program stops a
    // recording this way).
    void OnSoundStop(wxCommandEvent& event);

    // Status panes of the main frame by id (ID_INDICATOR_...).
    wxString GetPaneText(int paneId) const;
    void SetPaneText(int paneId, const wxString& text);

    // The waveform above the slider (view/PositionDisplay.cpp).
    CWaveformView* GetWaveform() const { return m_waveform; }
    // The slider's thumb to `positionMs` (within its range) and a seek there,
    // as a click in the waveform does; an edit puts the position this way.
    void PlacePosition(std::uint32_t positionMs) { OnWaveformSeek(positionMs); }

    // Level controls (view/LevelControls.cpp). The meters read live levels
    // only while the main window is active or a recording runs; the
    // recording calls this when it starts and ends.
    void SetRecordingMeters(bool recording);
    // The mixer the level controls work on; the Audio Source dialog borrows it.
    CMixer& GetMixer() { return m_mixer; }
    // The recording source's line; kNoMixerId when there is none.
    std::uint32_t GetSourceLine() const { return m_nSrcLine; }
    // The user chose `line` (named `name`) to record from: the recording
    // column is bound to it and no longer follows the default input.
    void UseChosenSource(std::uint32_t line, const wxString& name);

private:
    // Tests look at the controls and the mixer bindings.
    friend struct ViewTestAccess;

    // The view's window goes away: devices and timers are released.
    void OnDestroy();
    // What Print and Print Preview put on the page: the sound, or the
    // selection when there is one.
    PrintedSound GetPrintedSound() const;
    // The new length of the sound: the position slider spans it and is
    // enabled when there is something to play; `rewind` puts its thumb at 0.
    void ApplySoundLength(std::uint32_t length, bool rewind);
    // Timer 2, keeping m_nMeterTimer at its id while it runs.
    void StartMeterTimer();
    void KillMeterTimer();

    // Playback (view/Playback.cpp).
    void OnSoundPlay(wxCommandEvent& event);
    void OnSoundPause(wxCommandEvent& event);
    void OnSoundRewind(wxCommandEvent& event);
    void OnSettingsAutoRewind(wxCommandEvent& event);
    void OnSoundPlayPause(wxCommandEvent& event);       // Space
    void OnUpdateSoundPlay(wxUpdateUIEvent& event);
    void OnUpdateSoundPause(wxUpdateUIEvent& event);
    void OnUpdateSoundStop(wxUpdateUIEvent& event);
    void OnUpdateSoundRewind(wxUpdateUIEvent& event);
    void OnUpdateSettingsAutoRewind(wxUpdateUIEvent& event);
    void OnMciNotify(wxThreadEvent& event);

    // Position, panes and drawing (view/PositionDisplay.cpp).
    void OnTimer(wxTimerEvent& event);
    void OnHScroll(wxScrollEvent& event);
    void OnUpdateIndicatorMode(wxUpdateUIEvent& event);
    void OnUpdateIndicatorPosition(wxUpdateUIEvent& event);
    void OnUpdateIndicatorLength(wxUpdateUIEvent& event);
    // Seeks as a drag of the position slider does.
    void SeekToPosition(int positionMs);
    // The position and length panes of a moving position are left to timer 1's tick.
    bool PanesWaitForTheTick(bool moving) const;
    void OnViewZoomIn(wxCommandEvent& event);
    void OnViewZoomOut(wxCommandEvent& event);
    void OnViewZoomFit(wxCommandEvent& event);
    void OnUpdateViewZoom(wxUpdateUIEvent& event);

    // Level controls (view/LevelControls.cpp).
    void SetupLevelControls();                 // last step of OnInitialUpdate
    void SetupInVolume(const MIXERCONTROLA& control);
    void OnVScroll(wxScrollEvent& event);
    void OnMixerControlChange(wxThreadEvent& event);
    void UpdatePeakMeters();                   // the tick of timer 2
    void UpdateMetering();
    void OnFrameActivate(wxActivateEvent& event);

    // Printing commands.
    void OnFilePrint(wxCommandEvent& event);
    void OnFilePrintDirect(wxCommandEvent& event);
    void OnFilePrintPreview(wxCommandEvent& event);

    // Sound-thread notices, re-posted to the UI thread.
    void OnMciNotify(unsigned flags, unsigned deviceId) override;
    void OnMixerControlChanged(std::uint32_t controlId) override;
    // What the waveform asks.
    void OnWaveformSeekBegin() override;
    void OnWaveformSeek(std::uint32_t positionMs) override;
    void OnWaveformSeekEnd() override;
    WaveformPosition GetWaveformPosition() override;
    void CreateForm(wxWindow* parent);
    void FitFormToScreen(wxWindow* frame, const std::vector<wxWindow*>& controls, std::size_t slider);
    // Slider and position pane back at 0 (view/Playback.cpp).
    void ShowStart();
    // The slider's range to the length, without enabling it.
    void SpanPositionSlider(bool rewind);
    // The recording column's line (view/LevelControls.cpp).
    bool FindRecordingSelector(MIXERCONTROLA& selector);
    std::uint32_t DefaultInputLine();
    void SelectStoredInput();
    void FollowDefaultInput();

    // The form's controls, in the order they are bound.
    wxSlider* m_sliderOutVolume = nullptr;      // 1005
    wxSlider* m_sliderInVolume = nullptr;       // 1004
    wxStaticLine* m_lineRight = nullptr;        // 1010
    wxStaticLine* m_lineLeft = nullptr;         // 1009
    wxStaticText* m_staticOutName = nullptr;    // 1007
    wxStaticText* m_staticInName = nullptr;     // 1006
    CLevelMeter* m_progressOutPeak = nullptr;   // 1003
    CLevelMeter* m_progressInPeak = nullptr;    // 1002
    wxSlider* m_sliderPosition = nullptr;       // 1001, milliseconds
    CWaveformView* m_waveform = nullptr;        // IDC_WAVEFORM, in the free area above it

    CMixer m_mixer;
    std::uint32_t m_nPlayTimer = 0;     // kPlayTimerId while timer 1 runs
    std::uint32_t m_nMeterTimer = 0;    // kMeterTimerId while timer 2 runs
    bool m_bCanPlay = false;
    bool m_bCanSave = false;
    bool m_bCanRecord = false;
    std::uint32_t m_nLength = 0;        // milliseconds; 0: no playable sound
    std::uint32_t m_nDeviceID = 0;      // "snd" or "sndtemp" while open
    bool m_bAutoRewind = false;
    std::uint32_t m_nSrcLine = kNoMixerId;     // recording source line
    std::uint32_t m_nInVolumeCtrl = kNoMixerId;
    std::int32_t m_nInVolumeMin = 0, m_nInVolumeMax = 0;
    std::uint32_t m_nInPeakCtrl = kNoMixerId;
    std::int32_t m_nInPeakMax = 0;
    std::uint32_t m_nOutVolumeCtrl = kNoMixerId;
    std::int32_t m_nOutVolumeMin = 0, m_nOutVolumeMax = 0;
    std::uint32_t m_nOutPeakCtrl = kNoMixerId;
    std::int32_t m_nOutPeakMax = 0;

    bool m_frameActive = false;
    bool m_repauseAfterPick = false;   // a place picked in the waveform while paused
    bool m_recordingMeters = false;
    bool m_followDefaultInput = false;   // m_nSrcLine is the default input's, not a stored choice
    bool m_inPollTick = false;           // timer 1's tick updates the panes

    wxTimer m_playTimer;
    wxTimer m_meterTimer;

    std::vector<std::unique_ptr<wxEvtHandler>> m_commandHandlers;

    wxWeakRef<wxWindow> m_form;
    wxSize m_formSize;   // in pixels, within the screen's room

    wxDECLARE_DYNAMIC_CLASS(CPelorandView);
    wxDECLARE_EVENT_TABLE();
};
