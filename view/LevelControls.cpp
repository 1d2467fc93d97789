// The volume sliders and peak meters over the view's mixer.
#include "view/PelorandView.h"

// The level set-up follows.
void CPelorandView::SetupLevelControls() {}

// Binding the recording column follows.
void CPelorandView::SetupInVolume(const MIXERCONTROLA&) {}

// Slider moves reaching the mixer follow.
void CPelorandView::OnVScroll(wxScrollEvent& event) { event.Skip(); }

// Changes made elsewhere follow.
void CPelorandView::OnMixerControlChange(wxThreadEvent&) {}

// The meter tick follows.
void CPelorandView::UpdatePeakMeters() {}
