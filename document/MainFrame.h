#pragma once
// The application's one top-level window: fixed size, menu 128, toolbar 128
// and a status bar with five panes, holding the sound view's form. It will
// not close, nor let the desktop session end, while a recording runs.

#include <optional>

#include <wx/docview.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

class CPelorandDoc;

// Asked when the desktop session should end during a recording.
inline constexpr const char* kMsgStopRecordingFirst =
    "Please, stop recording before\nexiting the Windows session.";

// Opens a file the way every open request goes (the application's road).
class IDocumentOpener {
public:
    virtual bool OpenDocumentFile(const wxString& path) = 0;
    virtual void OpenRecentFile(int index) = 0;

protected:
    ~IDocumentOpener() = default;
};

class CMainFrame : public wxDocParentFrame {
public:
    CMainFrame(wxDocManager* manager, IDocumentOpener* opener);

    // Gives the frame the client size that fits `clientSize` exactly and
    // fixes the window at that size.
    void ResizeToFit(const wxSize& clientSize);
    // The caption: the document's title, a dash, then the application's title.
    void UpdateTitle(const wxString& documentTitle);
    // Shows the recent-file list in the File menu, before "Exit".
    void SetRecentFiles(const wxArrayString& files);

    // Status panes by their ids (ID_INDICATOR_...); -1 for an unknown id.
    int CommandToIndex(int paneId) const;
    wxString GetPaneText(int paneId) const;
    void SetPaneText(int paneId, const wxString& text);
    // Runs the panes' update handlers now, as idle time does.
    void UpdateStatusPanes();

    CPelorandDoc* GetActiveDocument() const;

    // The theme's font and colours for the frame, asked of GTK once: every
    // paint of the frame's white background starts a drawing context with
    // them, and GTK builds a style context for each ask. Asked again after
    // a theme or resolution change.
    wxVisualAttributes GetDefaultAttributes() const override;

    wxStatusBar* m_wndStatusBar = nullptr;
    wxToolBar* m_wndToolBar = nullptr;

    // Handlers.
    void OnClose(wxCloseEvent& event);
    void OnQueryEndSession(wxCloseEvent& event);

private:
    bool TryBefore(wxEvent& event) override;
    bool CreateBars();
    void NameRepeatedButtons();
    wxToolBar* OnCreateToolBar(long style, wxWindowID id, const wxString& name) override;
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;
    void OnAppExit(wxCommandEvent& event);
    void OnViewToolbar(wxCommandEvent& event);
    void OnViewStatusBar(wxCommandEvent& event);
    void OnUpdateViewToolbar(wxUpdateUIEvent& event);
    void OnUpdateViewStatusBar(wxUpdateUIEvent& event);
    void OnUpdateNoHandler(wxUpdateUIEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    void OnUpdateRecentFile(wxUpdateUIEvent& event);
    bool IsRecording() const;
    void OnIdle(wxIdleEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void OnThemeChange(wxEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnNextPane(wxCommandEvent& event);
    bool ToolbarHasFocus() const;

    IDocumentOpener* m_opener;
    mutable std::optional<wxVisualAttributes> m_defaultAttributes;
    wxArrayString m_recentFiles;
    wxMenuItem* m_recentSeparator = nullptr;
    wxWeakRef<wxWindow> m_formFocus;   // where F6 left the form

    wxDECLARE_EVENT_TABLE();
};

// The status bar's panes from left to right.
inline constexpr int kIndicators[] = {0, 40003, 40001, 40002, 40000};
