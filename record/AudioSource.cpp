// Choosing the recording input.
#include "view/PelorandView.h"

// The audio source dialog follows.
void CPelorandView::OnSettingsAudioSource(wxCommandEvent&) {}
