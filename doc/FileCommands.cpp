// Import, Export and Convert of the document, and the format pane.
#include "doc/PelorandDoc.h"

// Import: the raw-file import follows.
void CPelorandDoc::OnFileImport(wxCommandEvent&) {}

// Export: the raw-file export follows.
void CPelorandDoc::OnFileExport(wxCommandEvent&) {}

// Convert: the format chooser and the conversion follow.
void CPelorandDoc::OnFileConvert(wxCommandEvent&) {}

// Export's enabling rule follows.
void CPelorandDoc::OnUpdateFileExport(wxUpdateUIEvent& event) { event.Enable(false); }

// The format text follows.
void CPelorandDoc::OnUpdateIndicatorFormat(wxUpdateUIEvent& event) { event.Enable(true); }
