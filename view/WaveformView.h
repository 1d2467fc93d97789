#pragma once
// The sound drawn in the free area of the form above the position slider:
// its min/max envelope with the RMS inside, a time ruler in the panes' time
// format, the position as a line and the selection as a band. A click seeks,
// a drag selects, Shift with a click, Left, Right, Home or End extends the
// selection, Escape clears it; Ctrl+wheel and +/- zoom (down to single
// samples), the wheel and the scroll bar move in time, Home and End go to
// the start and the end. It draws from a summary of
// the sound, built beside the UI thread for long sounds, and keeps the
// summary current from the recording device while a recording runs.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/image.h>
#include <wx/scrolbar.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "core/SoundEdit.h"
#include "core/SoundSummary.h"
#include "core/SummaryBuilder.h"
#include "view/QuietTimer.h"

struct MciSoundFrames;

// Where the position line belongs, as the owner knows it.
struct WaveformPosition {
    std::uint32_t ms = 0;
    bool moving = false;                 // playing or recording
    std::string_view recordingDevice;    // the alias while a recording runs
};

// What the waveform asks of the view that owns it.
class IWaveformOwner {
public:
    // The user picks a place (a click and its drag, Home, End): begins, seeks
    // there as a drag of the position slider does (as often as the mouse
    // moves), ends.
    virtual void OnWaveformSeekBegin() = 0;
    virtual void OnWaveformSeek(std::uint32_t positionMs) = 0;
    virtual void OnWaveformSeekEnd() = 0;
    virtual WaveformPosition GetWaveformPosition() = 0;
    // The selection was changed by the user or by SetSelection.
    virtual void OnWaveformSelection() {}

protected:
    ~IWaveformOwner() = default;
};

class CWaveformView : public wxWindow {
public:
    // Zoomed in furthest, one sample is this many pixels wide.
    static constexpr double kMaxPixelsPerFrame = 8;
    // A longer sound's summary is built on a thread of its own (bytes of file).
    static constexpr std::uint64_t kBuildBesideBytes = 4u << 20;
    // A moving position is followed at the ticks of the owner's position
    // poll (FollowTick), in the frame the tick draws anyway: every frame
    // costs far more than moving the line. Between two ticks the line moves
    // once more, midway, where half a tick moves it by this many pixels or
    // more; a recording is drawn anew at the ticks (all of it, as a growing
    // sound changes the scale), and the line moves with the picture. Without
    // ticks the line follows every kFollowPeriodMs, and a recording is drawn
    // at most every kRecordingDrawPeriodMs.
    static constexpr int kMidwayPixels = 2;
    // The line's old and new place are repainted as one piece up to this far apart.
    static constexpr int kJoinedRepaintPixels = 32;
    static constexpr int kFollowPeriodMs = 100;
    static constexpr int kRecordingDrawPeriodMs = 200;
    static constexpr const char* kAccessibleName = "Waveform";
    // A press that moves this far before it is let go selects instead of seeking.
    static constexpr int kSelectDragPixels = 3;

    CWaveformView(wxWindow* parent, wxWindowID id, const wxRect& area, IWaveformOwner& owner);
    ~CWaveformView() override;

    // The document's sound is now the one in `path` (empty: none); it is
    // summarised afresh, and `fit` shows it whole.
    void ShowSound(const std::string& path, bool fit);
    // Asks the owner where the line belongs and moves it there.
    void SyncPosition();
    // A tick of the owner's poll of a moving position, every `periodMs`.
    void FollowTick(int periodMs);
    // The poll stopped (a pause, Stop, the end): the line follows the idle
    // passes again, at once.
    void EndFollowTicks();
    std::uint32_t GetPosition() const { return m_positionMs; }

    // Zoom and scrolling; `x` is a pixel of the control.
    void ZoomAt(double factor, int x);
    void ZoomIn() { ZoomAt(2, AnchorX()); }
    void ZoomOut() { ZoomAt(0.5, AnchorX()); }
    void ZoomFit();
    void ScrollByPixels(double pixels);
    double GetFramesPerPixel() const { return m_framesPerPixel; }
    double GetMinFramesPerPixel() const { return 1 / kMaxPixelsPerFrame; }
    double GetMaxFramesPerPixel() const;
    double GetFirstFrame() const { return m_firstFrame; }
    std::uint64_t GetFrames() const { return m_summary.Frames(); }
    // The time at pixel `x`, within the sound; the pixel of a time.
    std::uint32_t PositionAt(int x) const;
    int XOf(std::uint32_t positionMs) const;
    // The summary drawn is that of the last sound shown (not still built).
    bool IsSummaryReady() const { return !m_building; }
    const SoundSummary& GetSummary() const { return m_summary; }
    // The selection: frames [begin, end) of the sound shown, empty when
    // there is none. Setting an empty range clears it.
    FrameRange GetSelection() const;
    bool HasSelection() const { return !GetSelection().Empty(); }
    void SetSelection(FrameRange range);
    void ClearSelection() { SetSelection({}); }
    void SelectAll() { SetSelection({0, m_summary.Frames()}); }
    // The pixel columns of the band's first and last sample (left > right
    // when none of it is in view).
    std::pair<int, int> SelectionColumns() const;
    // The column of a frame, and the first frame drawn in a column.
    int XOfFrame(std::uint64_t frame) const;
    std::uint64_t FirstFrameAt(int x) const;
    // The selection in whole milliseconds within it: from its first frame's
    // time (rounded up) to its end's (rounded down, the end of the sound itself).
    std::pair<std::uint32_t, std::uint32_t> SelectionMs() const;
    // The selection's start, end and length as its text reads ("00:01.0 -
    // 00:02.5 (00:01.5)"); empty without one.
    std::string SelectionText() const;
    // Where the sound is drawn, and the ruler above it.
    wxRect GetWaveArea() const;
    wxRect GetRulerArea() const;
    wxScrollBar* GetScrollBar() const { return m_scrollBar; }
    // What assistive technologies read: the name and the position.
    const std::string& GetAccessibleDescription() const { return m_accessibleText; }

    bool AcceptsFocus() const override { return true; }

    // The theme's colours of the parts.
    struct Palette {
        wxColour background, centre, envelope, rms, ruler, rulerText, line, selection;
    };

    // The ruler's height and the label widths follow the font.
    bool SetFont(const wxFont& font) override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSysColour(wxSysColourChangedEvent& event);
    void OnDpiChanged(wxDPIChangedEvent& event);
    // The theme's font and colours, held as the window's own, and what
    // follows from them.
    void TakeTheme();
    void UpdateMetrics();
    void AdoptSummary(SoundSummary summary, std::uint64_t generation);

    // `tick`: at a tick of the owner's poll.
    void Sync(bool tick);
    void ArmFollowTimer(bool tick, bool recording);
    // `announce`: assistive technologies hear of the new place (at the
    // ticks and at rest, as the slider's moves; not at the midway steps).
    void SetPosition(std::uint32_t positionMs, bool moving, bool announce = true);
    void UpdateFromRecording(std::string_view alias, bool tick);
    void PlaceParts();
    void ClampView();
    void UpdateScrollBar();
    void Invalidate();
    void RenderCache();
    void DrawRuler(wxDC& dc, const wxRect& area);
    void DrawSelectionText(wxDC& dc, const wxRect& area);
    const wxBitmap& RulerLabel(wxDC& dc, const std::string& text);
    // Into the picture's pixels of the wave area, rows `stride` pixels apart.
    void DrawWave(std::uint32_t* pixels, std::size_t stride, const wxRect& area);
    // Puts frames [from, ...) just read from the recording device into the
    // single frames kept, when they lie there or just after.
    void PatchFineFrames(std::uint64_t from, const MciSoundFrames& frames);
    // Per-frame envelopes around frames [from, to), from the file or, while
    // recording, the device.
    void LoadFineFrames(std::uint64_t from, std::uint64_t to);
    int AnchorX() const;
    void SeekAt(int x);
    // The selection's moving edge to the column `x` (the pointer's) or to a frame.
    void ExtendTo(int x);
    void ExtendToFrame(std::uint64_t frame);
    void SetSelectionEnds(std::uint64_t anchor, std::uint64_t edge);
    std::uint64_t PositionFrame() const;
    void EndDrag();
    // Home and End: one whole pick of a place.
    void SeekTo(std::uint32_t positionMs);
    void UpdateAccessible();
    double FramesPerMs() const;

    IWaveformOwner& m_owner;
    wxScrollBar* m_scrollBar = nullptr;
    QuietTimer m_followTimer;   // the line's own steps: they change nothing else

    std::string m_path;        // the sound asked for
    std::string m_shownPath;   // the sound whose summary is drawn
    SoundSummary m_summary;
    SummaryBuilder m_builder;
    std::uint64_t m_generation = 0;
    bool m_building = false;
    bool m_fitPending = false;

    std::string m_recordingDevice;      // empty unless recording
    std::chrono::steady_clock::time_point m_lastRecordingDraw;
    bool m_following = false;   // the position moved at the last sync
    int m_tickPeriodMs = 0;     // the owner's poll while it ticks; 0: none
    std::uint64_t m_recordedUpTo = 0;   // frames of the recording summarised

    // Single frames around what is visible, when zoomed in.
    std::vector<EnvelopeBlock> m_fine;
    std::uint64_t m_fineFrom = 0;
    bool m_fineLoaded = false;

    bool m_fitWhole = true;
    double m_framesPerPixel = 1;
    double m_firstFrame = 0;
    std::uint32_t m_positionMs = 0;
    bool m_dragging = false;
    bool m_selecting = false;   // the press became a drag that selects
    bool m_seekOpen = false;    // the press began a seek that its release ends
    int m_pressX = 0;
    // The selection runs from the anchor to the moving edge (frame boundaries).
    std::uint64_t m_selectionAnchor = 0;
    std::uint64_t m_selectionEdge = 0;

    wxBitmap m_cache;        // ruler and wave as last drawn
    bool m_cacheValid = false;

    Palette m_palette;
    bool m_themeLook = false;   // the font and colour held are the theme's, taken here
    int m_rulerHeight = 0;
    int m_labelRoom = -1;       // a label's width and its gap; -1: not measured
    static constexpr int kLabelPad = 2;
    static constexpr std::size_t kRulerLabelsKept = 64;
    std::map<std::string, wxBitmap> m_rulerLabels;   // as drawn, by their text
    std::string m_accessibleText;
};
