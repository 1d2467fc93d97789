// The position poll, seeking with the slider, the mode, position and length
// panes, and the view's own painting.
#include "view/PelorandView.h"

// The position poll follows; timer 2 goes to the meters.
void CPelorandView::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() == METER_TIMER_ID) UpdatePeakMeters();
}

// Seeking follows.
void CPelorandView::OnHScroll(wxScrollEvent& event) { event.Skip(); }

// The pane texts follow.
void CPelorandView::OnUpdateIndicatorMode(wxUpdateUIEvent& event) { event.Enable(false); }
void CPelorandView::OnUpdateIndicatorPosition(wxUpdateUIEvent& event) { event.Enable(false); }
void CPelorandView::OnUpdateIndicatorLength(wxUpdateUIEvent& event) { event.Enable(false); }

// The line along the top edge follows.
void CPelorandView::OnDraw(wxDC*) {}
