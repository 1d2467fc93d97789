// Deleting before and after the paused position.
#include "view/PelorandView.h"

// Deleting follows.
void CPelorandView::OnSoundDeleteBefore(wxCommandEvent&) {}
void CPelorandView::OnSoundDeleteAfter(wxCommandEvent&) {}

unsigned long CPelorandView::DeleteBeforePosition(std::string, std::string, std::string) { return 0; }
unsigned long CPelorandView::DeleteAfterPosition(std::string, std::string, std::string) { return 0; }
