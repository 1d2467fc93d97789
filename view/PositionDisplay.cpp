// The position poll, seeking with the slider, the mode, position and length
// panes, and the view's own painting.
#include "view/PelorandView.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include <wx/dc.h>
#include <wx/pen.h>
#include <wx/settings.h>

#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "res/Resource.h"
#include "view/SoundDevice.h"
#include "view/TimeText.h"
#include "view/ViewHelpers.h"

namespace {

using view_helpers::FollowPosition;
using view_helpers::MoveSlider;
using view_helpers::PlaceAtRest;
using view_helpers::SliderPosition;

wxString PaneText(const std::string& text) { return wxString::FromUTF8(text); }

std::string WorkPath(const CPelorandView& view)
{
    const CPelorandDoc* doc = view.GetDocument();
    return doc ? doc->GetWorkPath() : std::string();
}

// The whole seconds of `position`, unless the pane already shows the same
// second with its tenths (left there by a drag or a pause).
void WriteWholeSecondsPosition(CPelorandView& view, std::uint32_t position)
{
    const std::string next = TimeTextWholeSeconds(position);
    const std::string current = view.GetPaneText(ID_INDICATOR_POSITION).utf8_string();
    if (WholeSecondsChangesPane(current, next)) view.SetPaneText(ID_INDICATOR_POSITION, PaneText(next));
}

const SoundDevice& Snd() { return SoundDevice::Player(); }
const SoundDevice& Sndtemp() { return SoundDevice::Recorder(); }

bool PositionMoving() { return Snd().IsPlaying() || Sndtemp().IsRecording(); }

// The first of two answers there is; none when neither is.
std::optional<std::uint32_t> FirstNumber(std::optional<std::uint32_t> first, std::optional<std::uint32_t> second)
{
    return first ? first : second;
}

}  // namespace

void CPelorandView::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() == kMeterTimerId) {
        UpdatePeakMeters();
        return;
    }

    // Timer 1: the position poll. It ends itself once no device is open.
    if (m_nDeviceID == 0) {
        KillPlayTimer();
        return;
    }
    const auto snd = Snd().Position();
    const auto sndtemp = Sndtemp().Position();
    const std::uint32_t position = FirstNumber(snd, sndtemp).value_or(0);
    WriteWholeSecondsPosition(*this, position);
    FollowPosition(m_sliderPosition, static_cast<int>(position), PositionMoving());
    // The panes and the line change with the thumb, in the one frame the
    // tick draws; the idle passes between ticks leave them alone.
    m_inPollTick = true;
    if (CMainFrame* frame = GetMainFrame()) frame->UpdateStatusPanes();
    m_inPollTick = false;
    if (m_waveform) m_waveform->FollowTick(kTimerPeriodMs);
}

// A moving position's panes are written at the poll's ticks; an idle pass
// that crossed a second before the tick would draw a frame of its own.
bool CPelorandView::PanesWaitForTheTick(bool moving) const { return moving && m_nPlayTimer != 0 && !m_inPollTick; }

void CPelorandView::OnHScroll(wxScrollEvent& event)
{
    // Only a drag of the thumb seeks; clicks beside it and keys just move it.
    if (event.GetEventType() == wxEVT_SCROLL_THUMBTRACK) {
        SeekToPosition(event.GetPosition());
        if (m_waveform) m_waveform->SyncPosition();   // a seek while playing stops it
    }
    event.Skip();
}

void CPelorandView::SeekToPosition(int position)
{
    Snd().SeekTo(static_cast<std::uint32_t>(position));
    Sndtemp().SeekTo(static_cast<std::uint32_t>(position));
    SetPaneText(ID_INDICATOR_POSITION, PaneText(TimeTextWithTenths(static_cast<std::uint32_t>(position))));
}

// A place picked in the waveform: the slider's thumb goes there and the
// devices are sought as its drag does; a slider that is disabled takes none.
// A seek stops a paused sound, which would leave nothing to cut at: a sound
// that was paused is paused again at the new place, as Play and Pause do.
void CPelorandView::OnWaveformSeekBegin()
{
    m_repauseAfterPick = m_bCanPlay && m_nDeviceID != 0 && m_sliderPosition && m_sliderPosition->IsEnabled() &&
                          Snd().IsPaused();
}

void CPelorandView::OnWaveformSeekEnd()
{
    if (!std::exchange(m_repauseAfterPick, false)) return;
    wxCommandEvent event;
    OnSoundPlay(event);
    if (Snd().IsPlaying()) OnSoundPause(event);
}

void CPelorandView::OnWaveformSeek(std::uint32_t positionMs)
{
    if (!m_sliderPosition || !m_sliderPosition->IsEnabled()) return;
    const int position =
        std::clamp(static_cast<int>(std::min<std::uint32_t>(positionMs, INT32_MAX)), m_sliderPosition->GetMin(),
                   m_sliderPosition->GetMax());
    MoveSlider(m_sliderPosition, position);
    SeekToPosition(position);
}

// The line stands where the device is while one is open, else at the thumb.
WaveformPosition CPelorandView::GetWaveformPosition()
{
    WaveformPosition where;
    where.ms = static_cast<std::uint32_t>(SliderPosition(m_sliderPosition));
    if (m_nDeviceID == 0 || !m_bCanPlay) return where;
    if (const auto asked = FirstNumber(Snd().Position(), Sndtemp().Position()))
        where.ms = *asked;
    const bool recording = Sndtemp().IsRecording();
    where.moving = recording || Snd().IsPlaying();
    if (recording) where.recordingDevice = Sndtemp().Alias();
    return where;
}

void CPelorandView::OnViewZoomIn(wxCommandEvent&)
{
    if (m_waveform) m_waveform->ZoomIn();
}

void CPelorandView::OnViewZoomOut(wxCommandEvent&)
{
    if (m_waveform) m_waveform->ZoomOut();
}

void CPelorandView::OnViewZoomFit(wxCommandEvent&)
{
    if (m_waveform) m_waveform->ZoomFit();
}

void CPelorandView::OnUpdateViewZoom(wxUpdateUIEvent& event)
{
    bool enabled = false;
    if (m_waveform && m_waveform->GetFrames() != 0) {
        const double perPixel = m_waveform->GetFramesPerPixel();
        enabled = event.GetId() == ID_VIEW_ZOOM_IN ? perPixel > m_waveform->GetMinFramesPerPixel()
                                                   : perPixel < m_waveform->GetMaxFramesPerPixel();
    }
    event.Enable(enabled);
}

void CPelorandView::OnUpdateIndicatorMode(wxUpdateUIEvent& event)
{
    event.Enable(true);
    if (!m_bCanPlay) {
        event.SetText(wxString());
        return;
    }
    std::string text = Snd().ModeText();
    if (text.empty()) text = Sndtemp().ModeText();
    if (text.empty() && !WorkPath(*this).empty()) text = kMciModeStopped;
    event.SetText(PaneText(text));
}

void CPelorandView::OnUpdateIndicatorPosition(wxUpdateUIEvent& event)
{
    event.Enable(true);
    if (!m_bCanPlay || (m_nLength == 0 && WorkPath(*this).empty())) {
        event.SetText(wxString());
        return;
    }
    const auto snd = Snd().Position();
    const auto sndtemp = Sndtemp().Position();
    const std::string sndMode = Snd().ModeText();
    std::uint32_t position = 0;
    if (const auto asked = FirstNumber(snd, sndtemp)) {
        position = *asked;
        const bool moving =
            sndMode == kMciModePlaying || Sndtemp().IsRecording();
        PlaceAtRest(m_sliderPosition, static_cast<int>(position), moving);
        if (PanesWaitForTheTick(moving)) return;
    } else {
        position = static_cast<std::uint32_t>(SliderPosition(m_sliderPosition));
    }
    if (sndMode == kMciModePaused)
        event.SetText(PaneText(TimeTextWithTenths(position)));
    else
        WriteWholeSecondsPosition(*this, position);
}

void CPelorandView::OnUpdateIndicatorLength(wxUpdateUIEvent& event)
{
    event.Enable(true);
    if (!m_bCanPlay) {
        event.SetText(wxString());
        return;
    }
    const auto snd = Snd().Length();
    const auto sndtemp = Sndtemp().Length();
    const std::uint32_t length = FirstNumber(snd, sndtemp).value_or(m_nLength);
    if (length == 0 && WorkPath(*this).empty()) {
        event.SetText(wxString());
        return;
    }
    std::string text = TimeTextWithTenths(length);
    if (Sndtemp().IsRecording()) {
        if (PanesWaitForTheTick(true)) return;
        // Recording at the end: the length grows with the position, in whole seconds.
        const std::uint32_t recordingAt = Sndtemp().Position().value_or(0);
        if (recordingAt >= length) text = TimeTextWholeSeconds(length);
    }
    event.SetText(PaneText(text));
}

// A light line along the top edge, under the frame's toolbar.
void CPelorandView::OnDraw(wxDC* dc)
{
    if (!dc || !m_form) return;
    const wxSize client = m_form->GetClientSize();
    const wxPen highlight(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT), 1, wxPENSTYLE_SOLID);
    const wxPen previous = dc->GetPen();
    dc->SetPen(highlight);
    dc->DrawLine(0, 0, client.x, 0);
    dc->SetPen(previous);
}
