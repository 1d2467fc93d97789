#pragma once
// The About box (dialog 100): the program's picture, name and version.

#include <wx/dialog.h>

class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);
};
