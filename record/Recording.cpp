// Recording into the document from the position slider.
#include "view/PelorandView.h"

// Recording follows.
void CPelorandView::OnSoundRecord(wxCommandEvent&) {}

unsigned long CPelorandView::RecordIntoFile(std::string, std::string, std::string) { return 0; }
