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
#include "view/TimeText.h"
#include "view/ViewHelpers.h"

namespace {

using view_helpers::Ask;
using view_helpers::FollowPosition;
using view_helpers::MoveSlider;
using view_helpers::PlaceAtRest;
using view_helpers::ReplyNumber;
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

bool PositionMoving(CPelorandView& view)
{
    return Ask(view, "status snd mode") == MCI_MODE_PLAYING ||
           Ask(view, "status sndtemp mode") == MCI_MODE_RECORDING;
}

// The first reply that is not empty, read as a number; none when both are.
std::optional<std::uint32_t> FirstNumber(const std::string& first, const std::string& second)
{
    if (!first.empty()) return ReplyNumber(first);
    if (!second.empty()) return ReplyNumber(second);
    return std::nullopt;
}

}  // namespace

void CPelorandView::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() == METER_TIMER_ID) {
        UpdatePeakMeters();
        return;
    }

    // Timer 1: the position poll. It ends itself once no device is open.
    if (m_nDeviceID == 0) {
        KillPlayTimer();
        return;
    }
    const std::string snd = Ask(*this, "status snd position");
    const std::string sndtemp = Ask(*this, "status sndtemp position");
    const std::uint32_t position = FirstNumber(snd, sndtemp).value_or(0);
    WriteWholeSecondsPosition(*this, position);
    FollowPosition(m_sliderPosition, static_cast<int>(position), PositionMoving(*this));
    // The panes and the line change with the thumb, in the one frame the
    // tick draws; the idle passes between ticks leave them alone.
    m_bInPollTick = true;
    if (CMainFrame* frame = GetMainFrame()) frame->UpdateStatusPanes();
    m_bInPollTick = false;
    if (m_waveform) m_waveform->FollowTick(TIMER_PERIOD_MS);
}

// A moving position's panes are written at the poll's ticks; an idle pass
// that crossed a second before the tick would draw a frame of its own.
bool CPelorandView::PanesWaitForTheTick(bool moving) const { return moving && m_nPlayTimer != 0 && !m_bInPollTick; }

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
    std::string reply;
    SendMci("seek snd to " + std::to_string(position), reply);
    SendMci("seek sndtemp to " + std::to_string(position), reply);
    SetPaneText(ID_INDICATOR_POSITION, PaneText(TimeTextWithTenths(static_cast<std::uint32_t>(position))));
}

// A place picked in the waveform: the slider's thumb goes there and the
// devices are sought as its drag does; a slider that is disabled takes none.
// A seek stops a paused sound, which would leave nothing to cut at: a sound
// that was paused is paused again at the new place, as Play and Pause do.
void CPelorandView::OnWaveformSeekBegin()
{
    m_bRepauseAfterPick = m_bCanPlay && m_nDeviceID != 0 && m_sliderPosition && m_sliderPosition->IsEnabled() &&
                          Ask(*this, "status snd mode") == MCI_MODE_PAUSED;
}

void CPelorandView::OnWaveformSeekEnd()
{
    if (!std::exchange(m_bRepauseAfterPick, false)) return;
    wxCommandEvent event;
    OnSoundPlay(event);
    if (Ask(*this, "status snd mode") == MCI_MODE_PLAYING) OnSoundPause(event);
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
    if (const auto asked = FirstNumber(Ask(*this, "status snd position"), Ask(*this, "status sndtemp position")))
        where.ms = *asked;
    const bool recording = Ask(*this, "status sndtemp mode") == MCI_MODE_RECORDING;
    where.moving = recording || Ask(*this, "status snd mode") == MCI_MODE_PLAYING;
    if (recording) where.recordingDevice = "sndtemp";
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
    std::string text = Ask(*this, "status snd mode");
    if (text.empty()) text = Ask(*this, "status sndtemp mode");
    if (text.empty() && !WorkPath(*this).empty()) text = MCI_MODE_STOPPED;
    event.SetText(PaneText(text));
}

void CPelorandView::OnUpdateIndicatorPosition(wxUpdateUIEvent& event)
{
    event.Enable(true);
    if (!m_bCanPlay || (m_nLength == 0 && WorkPath(*this).empty())) {
        event.SetText(wxString());
        return;
    }
    const std::string snd = Ask(*this, "status snd position");
    const std::string sndtemp = Ask(*this, "status sndtemp position");
    const std::string sndMode = Ask(*this, "status snd mode");
    std::uint32_t position = 0;
    if (const auto asked = FirstNumber(snd, sndtemp)) {
        position = *asked;
        const bool moving =
            sndMode == MCI_MODE_PLAYING || Ask(*this, "status sndtemp mode") == MCI_MODE_RECORDING;
        PlaceAtRest(m_sliderPosition, static_cast<int>(position), moving);
        if (PanesWaitForTheTick(moving)) return;
    } else {
        position = static_cast<std::uint32_t>(SliderPosition(m_sliderPosition));
    }
    if (sndMode == MCI_MODE_PAUSED)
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
    const std::string snd = Ask(*this, "status snd length");
    const std::string sndtemp = Ask(*this, "status sndtemp length");
    const std::uint32_t length = FirstNumber(snd, sndtemp).value_or(m_nLength);
    if (length == 0 && WorkPath(*this).empty()) {
        event.SetText(wxString());
        return;
    }
    std::string text = TimeTextWithTenths(length);
    if (Ask(*this, "status sndtemp mode") == MCI_MODE_RECORDING) {
        if (PanesWaitForTheTick(true)) return;
        // Recording at the end: the length grows with the position, in whole seconds.
        const std::uint32_t recordingAt = ReplyNumber(Ask(*this, "status sndtemp position"));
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
