#include "app/PelorandApp.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <wx/printdlg.h>

#include "app/AboutDlg.h"
#include "app/BatchRoads.h"
#include "app/FileTypes.h"
#include "app/GuiEntry.h"
#include "app/GuiModule.h"
#include "core/SoundFiles.h"
#include "document/FileDialogFilters.h"
#include "document/PelorandDoc.h"
#include "document/Profile.h"
#include "document/RecoveredWork.h"
#include "document/UserPrompts.h"
#include "record/EditCommands.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "res/Utf8.h"
#include "view/PelorandView.h"

wxIMPLEMENT_APP_NO_MAIN(CPelorandApp);

wxBEGIN_EVENT_TABLE(CPelorandApp, wxApp)
    EVT_MENU(ID_APP_ABOUT, CPelorandApp::OnAppAbout)
    EVT_MENU(ID_FILE_NEW, CPelorandApp::OnFileNew)
    EVT_MENU(ID_FILE_OPEN, CPelorandApp::OnFileOpen)
    EVT_MENU(ID_FILE_PRINT_SETUP, CPelorandApp::OnFilePrintSetup)
    EVT_QUERY_END_SESSION(CPelorandApp::OnQueryEndSession)
wxEND_EVENT_TABLE()

namespace {

// Every view the template makes is given the editing commands of record/,
// which the view itself does not know.
class CPelorandDocTemplate : public wxDocTemplate {
public:
    using wxDocTemplate::wxDocTemplate;

protected:
    wxView* DoCreateView() override
    {
        wxView* view = wxDocTemplate::DoCreateView();
        if (auto* soundView = dynamic_cast<CPelorandView*>(view)) AddEditCommands(*soundView);
        return view;
    }
};

}  // namespace

// Batch conversions need no display; the window does.
constexpr const char* kMsgNoDisplay = "pelorand: cannot open the window: no display (is DISPLAY set?)\n";

namespace {

constexpr const char* kRawExtensionAlw = "alw";
constexpr const char* kRawExtensionUlw = "ulw";
constexpr const char* kDescriptionAlw = "G.711 A-Law Raw Data";
constexpr const char* kDescriptionUlw = "G.711 u-Law Raw Data";
constexpr const char* kOpenFilterAllFiles = "All Files (*.*)|*";
constexpr const char* kOpenTitle = "Open";   // the command's own name, as Import and Export do

// The framework's doc manager, telling the application of every file that
// belongs in the recent-file list.
class CPelorandDocManager : public wxDocManager {
public:
    explicit CPelorandDocManager(CPelorandApp& app) : m_app(app) { SetMaxDocsOpen(1); }

    void AddFileToHistory(const wxString& file) override { m_app.AddToRecentFileList(file); }

private:
    CPelorandApp& m_app;
};

// A path as the document keeps it: absolute and without "." or "..".
wxString FullPath(const std::string& path)
{
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    return wxString::FromUTF8((ec ? std::filesystem::path(path) : absolute.lexically_normal()).string());
}

void OnEndingSignal(int signo) { wxGetApp().EndBySignal(signo); }

}  // namespace

CPelorandApp::CPelorandApp(CPelorandCommandLineInfo info) : m_cmdInfo(std::move(info))
{
    SetAppName(FromUtf8(LoadStringResource(IDS_APP_TITLE)));
    SetVendorName("Orvessa");
    m_endTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { EndBySignal(m_endSignal); });
}

bool CPelorandApp::InitInstance()
{
    m_nExitCode = 0;
    if (m_cmdInfo.m_bRunEmbedded || m_cmdInfo.m_bRunAutomated) return false;

    OpenProfileStore();
    m_recentFiles = LoadRecentFiles(kRecentFileCount);

    m_docManager = new CPelorandDocManager(*this);
    m_template = new CPelorandDocTemplate(m_docManager, FromUtf8(GetDocString(DocStringField::FilterName)),
                                           "*" + FromUtf8(GetDocString(DocStringField::FilterExt)), wxString(),
                                           FromUtf8(GetDocString(DocStringField::FilterExt)).Mid(1),
                                           FromUtf8(GetDocString(DocStringField::DocName)),
                                           FromUtf8(GetDocString(DocStringField::DocName)),
                                           CLASSINFO(CPelorandDoc), CLASSINFO(CPelorandView));

    RegisterFileType(kRawExtensionAlw, IDI_ALW_FILE, kDescriptionAlw);
    RegisterFileType(kRawExtensionUlw, IDI_ULW_FILE, kDescriptionUlw);

    if (!ProcessShellCommand()) return false;
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) SetSignalHandler(signo, OnEndingSignal);
    if (CPelorandDoc* doc = m_document.get()) {
        OfferRecoveredWork(*doc);
        if (CPelorandView* view = GetView()) view->OnInitialUpdate();
    }

    m_mainFrame->Show();
    m_mainFrame->Update();
    return true;
}

int CPelorandApp::OnExit()
{
    const int code = ExitInstance();
    wxApp::OnExit();
    return code;
}

int CPelorandApp::ExitInstance()
{
    DestroyDocumentObjects();
    delete m_docManager;   // deletes the template as well
    m_docManager = nullptr;
    m_template = nullptr;
    CloseProfileStore();
    return m_nExitCode;
}

bool CPelorandApp::ProcessShellCommand()
{
    switch (m_cmdInfo.m_nShellCommand) {
    case CPelorandCommandLineInfo::FileNew:
        return NewDocument();
    case CPelorandCommandLineInfo::FileOpen:
        return OpenDocumentFile(m_cmdInfo.m_strFileName) != nullptr;
    default:
        return false;
    }
}

CPelorandView* CPelorandApp::GetView() const
{
    return m_document.get() ? dynamic_cast<CPelorandView*>(m_document->GetFirstView()) : nullptr;
}

bool CPelorandApp::CreateDocumentObjects()
{
    if (m_document.get()) return true;
    m_mainFrame = new CMainFrame(m_docManager, this);
    SetTopWindow(m_mainFrame);
    m_mainFrame->SetRecentFiles(m_recentFiles);
    wxDocument* doc = m_template->CreateDocument(wxString(), wxDOC_NEW);
    m_document = dynamic_cast<CPelorandDoc*>(doc);
    if (!m_document.get()) {
        m_mainFrame->Destroy();
        m_mainFrame = nullptr;
        return false;
    }
    m_document->SetDocumentName(m_template->GetDocumentName());
    if (wxView* view = m_document->GetFirstView()) view->Activate(true);
    return true;
}

void CPelorandApp::DestroyDocumentObjects()
{
    if (CPelorandDoc* doc = m_document.get(); doc && m_docManager) {
        doc->Modify(false);
        m_docManager->CloseDocument(doc, true);
    }
    m_document = nullptr;
    if (m_mainFrame && !m_mainFrame->IsBeingDeleted()) m_mainFrame->Destroy();
    m_mainFrame = nullptr;
}

// File New: the save question, then an empty document in the same window.
bool CPelorandApp::NewDocument()
{
    if (!m_document.get()) {
        if (!CreateDocumentObjects()) return false;
    } else if (!m_document->OnSaveModified()) {
        return false;
    }
    m_document->OnNewDocument();
    if (CPelorandView* view = GetView()) view->OnInitialUpdate();
    return true;
}

CPelorandDoc* CPelorandApp::OpenDocumentFile(const std::string& path)
{
    if (RunOpenRoad(m_cmdInfo, path, m_nExitCode) != OpenRoad::OpenDocument) return nullptr;
    return OpenDocumentInTemplate(FullPath(path));
}

bool CPelorandApp::OpenDocumentFile(const wxString& path)
{
    return OpenDocumentFile(std::string(path.utf8_str())) != nullptr;
}

// The file chosen, the save question, then the file as the document; a
// file that cannot be opened leaves the previous document in place.
CPelorandDoc* CPelorandApp::OpenDocumentInTemplate(const wxString& path)
{
    const bool created = !m_document.get();
    if (created) {
        if (!CreateDocumentObjects()) return nullptr;
    } else {
        if (m_document->GetFilename() == path) return m_document;   // open already
        if (!m_document->OnSaveModified()) return nullptr;
    }
    if (IsRawToImport(path)) return ImportInTemplate(path, created);
    const bool wasModified = m_document->IsModified();
    m_document->Modify(false);
    if (!m_document->OnOpenDocument(path)) {
        if (created) {
            DestroyDocumentObjects();
        } else {
            m_document->Modify(wasModified);
        }
        return nullptr;
    }
    if (m_document->OpenedAsCopy()) {
        AddToRecentFileList(path);   // the file stays the user's source, not the document's
    } else {
        m_document->SetPathName(path, true);
        m_document->SetDocumentSaved(true);
    }
    if (CPelorandView* view = GetView()) view->OnInitialUpdate();
    return m_document;
}

// A raw G.711 file by its name that the Open road would refuse: readable,
// but not a wave file it takes.
bool CPelorandApp::IsRawToImport(const wxString& path)
{
    const std::string file = std::string(path.utf8_str());
    std::error_code ec;
    return IsRawFileName(file) && std::filesystem::is_regular_file(file, ec) && ReadWaveFormat(file) == 0 &&
           ::access(file.c_str(), R_OK) == 0;
}

// The Import road for a file opened by name: the same working copy and
// result as File > Import of it; the format message when that fails too.
CPelorandDoc* CPelorandApp::ImportInTemplate(const wxString& path, bool created)
{
    m_document->UpdateAllViews(HINT_RELEASE_SOUND);
    if (m_document->ImportFile(std::string(path.utf8_str()))) return m_document;
    AppMessageBox(kMsgCannotHandleFormat, wxOK | wxICON_ERROR);
    if (created) DestroyDocumentObjects();
    return nullptr;
}

void CPelorandApp::AddToRecentFileList(const wxString& path)
{
    const int existing = m_recentFiles.Index(path);
    if (existing != wxNOT_FOUND) m_recentFiles.RemoveAt(existing);
    m_recentFiles.Insert(path, 0);
    while (m_recentFiles.size() > static_cast<size_t>(kRecentFileCount)) m_recentFiles.RemoveAt(kRecentFileCount);
    SaveRecentFiles(m_recentFiles);
    if (m_mainFrame) m_mainFrame->SetRecentFiles(m_recentFiles);
}

void CPelorandApp::OpenRecentFile(int index)
{
    if (index < 0 || index >= static_cast<int>(m_recentFiles.size())) return;
    const wxString path = m_recentFiles[index];
    if (OpenDocumentFile(path)) return;
    // A file that no longer opens leaves the list.
    const int at = m_recentFiles.Index(path);
    if (at != wxNOT_FOUND) m_recentFiles.RemoveAt(at);
    SaveRecentFiles(m_recentFiles);
    if (m_mainFrame) m_mainFrame->SetRecentFiles(m_recentFiles);
}

void CPelorandApp::OnAppAbout(wxCommandEvent&)
{
    CAboutDlg about(m_mainFrame.get());
    Prompts().RunModal(about);
}

void CPelorandApp::OnFileNew(wxCommandEvent&) { NewDocument(); }

void CPelorandApp::OnFileOpen(wxCommandEvent&)
{
    const wxString extension = FromUtf8(GetDocString(DocStringField::FilterExt));
    FileDialogRequest request;
    request.title = kOpenTitle;
    request.style = wxFD_FILE_MUST_EXIST;
    request.filter =
        OpenFileFilter(FromUtf8(GetDocString(DocStringField::FilterName)) + "|*" + extension, kOpenFilterAllFiles);
    if (!Prompts().ChooseFile(request)) return;
    OpenDocumentFile(request.path);
}

void CPelorandApp::OnFilePrintSetup(wxCommandEvent&)
{
    wxPageSetupDialog dialog(m_mainFrame.get());
    dialog.ShowModal();
}

void CPelorandApp::EndBySignal(int signo)
{
    CPelorandDoc* doc = m_document.get();
    // A recording that does not stop within a few seconds does not hold the
    // end up for ever.
    static const auto first = std::chrono::steady_clock::now();
    if (doc && doc->IsRecording() && std::chrono::steady_clock::now() - first < std::chrono::seconds(5)) {
        // The recording's own loop saves and adopts what was recorded once
        // it is stopped; the end follows when it has.
        if (CPelorandView* view = GetView()) {
            wxCommandEvent stop(wxEVT_MENU, ID_SOUND_STOP);
            view->OnSoundStop(stop);
        }
        // A timer, not a queued call: the recording's loop runs queued calls
        // until none is left, and one that queued itself would hold it there.
        m_endSignal = signo;
        m_endTimer.StartOnce(50);
        return;
    }
    if (doc) doc->EndKeepingWork();
    CloseProfileStore();
    ::signal(signo, SIG_DFL);
    ::raise(signo);
}

void CPelorandApp::OnQueryEndSession(wxCloseEvent& event)
{
    if (m_mainFrame) m_mainFrame->OnQueryEndSession(event);
}

int RunGuiApplication(int argc, char** argv, const CPelorandCommandLineInfo& info)
{
    auto* app = new CPelorandApp(info);
    wxApp::SetInstance(app);
    int wxArgc = argc;
    if (!wxEntryStart(wxArgc, argv)) {
        // No display (or the toolkit would not start): wxEntryStart has
        // already destroyed the application object.
        wxApp::SetInstance(nullptr);
        std::fputs(kMsgNoDisplay, stderr);
        return kExitNoDisplay;
    }
    if (app->CallOnInit()) app->OnRun();
    const int code = app->OnExit();
    wxEntryCleanup();
    return code;
}
