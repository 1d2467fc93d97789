#pragma once
// The application object: the profile, the one document template binding
// document, frame and view, the announcement of the raw file types, the
// command line, and the road every open request takes.

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/PelorandCommandLineInfo.h"
#include "document/MainFrame.h"

class CPelorandDoc;
class CPelorandView;

class CPelorandApp : public wxApp, public IDocumentOpener {
public:
    explicit CPelorandApp(CPelorandCommandLineInfo info = {});

    bool OnInit() override { return InitInstance(); }
    int OnExit() override;
    bool InitInstance();
    int ExitInstance();

    // Every open request: a conversion switch runs its road and opens
    // nothing; otherwise the file becomes the document. Returns the
    // document, or nullptr when nothing was opened.
    CPelorandDoc* OpenDocumentFile(const std::string& path);
    bool OpenDocumentFile(const wxString& path) override;
    // Opens entry `index` of the recent-file list; a failed open removes it.
    void OpenRecentFile(int index) override;
    void AddToRecentFileList(const wxString& path);
    const wxArrayString& GetRecentFiles() const { return m_recentFiles; }

    CPelorandDoc* GetDocument() const { return m_document.get(); }
    CPelorandView* GetView() const;
    CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }

    CPelorandCommandLineInfo m_cmdInfo;
    int m_nExitCode = 0;

    // Handlers.
    void OnAppAbout(wxCommandEvent& event);
    void OnFileNew(wxCommandEvent& event);
    void OnFileOpen(wxCommandEvent& event);
    void OnFilePrintSetup(wxCommandEvent& event);
    void OnQueryEndSession(wxCloseEvent& event);

    // SIGINT, SIGTERM, SIGHUP (a kill, the session ending), run from the
    // main loop: a recording is stopped and kept, unsaved work stays on disk
    // for the next start, and the process ends as the signal would end it.
    void EndBySignal(int signo);

private:
    bool ProcessShellCommand();
    // Creates the frame, the document and the view the first time.
    bool CreateDocumentObjects();
    void DestroyDocumentObjects();
    bool NewDocument();
    CPelorandDoc* OpenDocumentInTemplate(const wxString& path);
    static bool IsRawToImport(const wxString& path);
    CPelorandDoc* ImportInTemplate(const wxString& path, bool created);

    wxDocManager* m_docManager = nullptr;
    wxDocTemplate* m_template = nullptr;
    wxWeakRef<CPelorandDoc> m_document;
    wxWeakRef<CMainFrame> m_mainFrame;
    wxArrayString m_recentFiles;
    wxTimer m_endTimer;   // looks again whether a stopped recording is kept
    int m_endSignal = 0;

    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(CPelorandApp);
