#include "document/PelorandDoc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include <wx/filename.h>
#include <wx/utils.h>

#include "core/FileServices.h"
#include "core/ReplacementFile.h"
#include "core/SoundFiles.h"
#include "document/TelephoneOffer.h"
#include "document/UserPrompts.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "res/Utf8.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPelorandDoc, wxDocument);

wxBEGIN_EVENT_TABLE(CPelorandDoc, wxDocument)
    EVT_MENU(ID_FILE_SAVE, CPelorandDoc::OnFileSave)
    EVT_MENU(ID_FILE_SAVE_AS, CPelorandDoc::OnFileSaveAs)
    EVT_MENU(ID_FILE_IMPORT, CPelorandDoc::OnFileImport)
    EVT_MENU(ID_FILE_EXPORT, CPelorandDoc::OnFileExport)
    EVT_MENU(ID_FILE_CONVERT, CPelorandDoc::OnFileConvert)
    EVT_MENU(ID_SOUND_SPEECH_LEVEL, CPelorandDoc::OnSoundSpeechLevel)
    EVT_UPDATE_UI(ID_FILE_IMPORT, CPelorandDoc::OnUpdateNotRecording)
    EVT_UPDATE_UI(ID_FILE_EXPORT, CPelorandDoc::OnUpdateFileExport)
    EVT_UPDATE_UI(ID_FILE_CONVERT, CPelorandDoc::OnUpdateNeedsSound)
    EVT_UPDATE_UI(ID_SOUND_SPEECH_LEVEL, CPelorandDoc::OnUpdateNeedsSound)
    EVT_UPDATE_UI(ID_FILE_NEW, CPelorandDoc::OnUpdateNotRecording)
    EVT_UPDATE_UI(ID_FILE_OPEN, CPelorandDoc::OnUpdateNotRecording)
    EVT_UPDATE_UI(ID_FILE_SAVE, CPelorandDoc::OnUpdateNeedsSound)
    EVT_UPDATE_UI(ID_FILE_SAVE_AS, CPelorandDoc::OnUpdateNeedsSound)
    EVT_UPDATE_UI(ID_APP_EXIT, CPelorandDoc::OnUpdateNotRecording)
    EVT_UPDATE_UI(ID_INDICATOR_FORMAT, CPelorandDoc::OnUpdateIndicatorFormat)
wxEND_EVENT_TABLE()

namespace {

// The save dialog offers the template's filter and every file.
constexpr const char* kAllFilesFilter = "All Files (*.*)|*";
constexpr const char* kSaveAsTitle = "Save As";   // the command's own name, as Import and Export do
constexpr const char* kAskToSave = "Save changes to %s?";

void DeleteQuietly(const std::string& path)
{
    if (!path.empty()) files::Delete(path);
}

bool IsAccessDenied(int error) { return error == EACCES || error == EPERM; }

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Why `path` cannot be opened as a sound file; empty when it can. The file
// is opened without blocking and its type tested on the open descriptor, so
// a named pipe or a device never holds the window up.
std::string WhyNotReadable(const std::string& path)
{
    errno = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::strerror(errno != 0 ? errno : EIO);
    struct stat st {};
    const int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    ::close(fd);
    if (error != 0) return std::strerror(error);
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (S_ISFIFO(st.st_mode)) return "It is a named pipe, not a file.";
    if (S_ISSOCK(st.st_mode)) return "It is a socket, not a file.";
    return "It is a device, not a file.";
}

}  // namespace

int GetHintValue(const wxObject* hint)
{
    const auto* update = dynamic_cast<const CUpdateHint*>(hint);
    return update ? update->m_value : 0;
}

CPelorandDoc::CPelorandDoc() : m_keeper(files::TempFolder()) {}

CPelorandDoc::~CPelorandDoc()
{
    DeleteQuietly(m_strWorkFile);
    m_strWorkFile.clear();
    m_history.Clear();
    m_keeper.Drop();
}

void CPelorandDoc::Modify(bool modified)
{
    wxDocument::Modify(modified);
    KeepRecoverable();
}

void CPelorandDoc::SetRecording(bool flag)
{
    m_bRecording = flag;
    KeepRecoverable();
}

void CPelorandDoc::SetRecordingFile(std::string path)
{
    m_recordingFile = std::move(path);
    KeepRecoverable();
}

void CPelorandDoc::KeepRecoverable()
{
    recovery::Work work;
    work.workFile = m_strWorkFile;
    work.modified = IsModified();
    work.recording = m_bRecording;
    work.path = GetPathName();
    work.title = ToUtf8(GetTitle());
    work.steps = m_history.Files();
    if (m_bRecording && !m_recordingFile.empty()) {
        // The recording holds the sound before it as well: what it replaces
        // goes like an undo step.
        if (!m_strWorkFile.empty() && m_strWorkFile != m_recordingFile) work.steps.push_back(m_strWorkFile);
        work.workFile = m_recordingFile;
        work.modified = true;
    }
    // Without a record the work is still on disk; only the offer to bring
    // it back at the next start would be missing.
    m_keeper.Keep(work);
}

void CPelorandDoc::AdoptRecoveredWork(std::string workFile, const std::string& path, const wxString& title)
{
    ClearHistory(false);
    DeleteQuietly(m_strWorkFile);
    m_strWorkFile = std::move(workFile);
    if (ReadWaveFormat(m_strWorkFile, &m_wfx) == 0) m_wfx = WAVEFORMATEX{};
    m_openedAsCopy = false;
    m_copyFolder.clear();
    if (!path.empty()) {
        SetPathName(wxString::FromUTF8(path), false);
        SetDocumentSaved(true);
    } else {
        SetFilename(wxString(), false);
        SetDocumentSaved(false);
        SetTitle(title.empty() ? GetDefaultTitle() : title);
        UpdateCaption();
    }
    Modify(true);
    UpdateAllViews(HINT_SOUND_CHANGED);
}

void CPelorandDoc::EndKeepingWork()
{
    m_history.Clear();
    if (!IsModified()) {
        // The sound is the one on the user's file: nothing to keep.
        DeleteQuietly(m_strWorkFile);
        m_strWorkFile.clear();
    }
    KeepRecoverable();
}

std::string CPelorandDoc::GetWorkPath() const
{
    return m_strWorkFile.empty() ? GetPathName() : m_strWorkFile;
}

// A non-empty path: the old working copy is deleted (the old name may be
// empty) and the new file's format read, or zeroed when it is rejected. An
// empty path: the format is zeroed and nothing deleted (the caller removed
// its file). Neither the modified flag nor the views are touched.
void CPelorandDoc::SetWorkFile(std::string path)
{
    if (!path.empty()) {
        DeleteQuietly(m_strWorkFile);
        if (ReadWaveFormat(path, &m_wfx) == 0) m_wfx = WAVEFORMATEX{};
    } else {
        m_wfx = WAVEFORMATEX{};
    }
    m_strWorkFile = std::move(path);
    KeepRecoverable();
}

std::string CPelorandDoc::GetPathName() const { return ToUtf8(GetFilename()); }

wxString CPelorandDoc::GetDefaultTitle() { return FromUtf8(GetDocString(DocStringField::DocName)); }

void CPelorandDoc::SetPathName(const wxString& path, bool addToRecentFiles)
{
    SetFilename(path, false);
    SetTitle(path.empty() ? GetDefaultTitle() : wxFileName(path).GetFullName());
    if (addToRecentFiles && !path.empty() && GetDocumentManager())
        GetDocumentManager()->AddFileToHistory(path);
    UpdateCaption();
    KeepRecoverable();
}

void CPelorandDoc::UpdateCaption()
{
    for (wxView* view : GetViewsVector()) view->OnChangeFilename();
}

void CPelorandDoc::UpdateAllViews(int hint)
{
    CUpdateHint update(hint);
    wxDocument::UpdateAllViews(nullptr, &update);
}

bool CPelorandDoc::OnNewDocument()
{
    SetFilename(wxString(), false);
    SetDocumentSaved(false);
    Modify(false);
    ClearHistory(true);
    m_wfx = WAVEFORMATEX{};
    m_copyFolder.clear();
    DeleteQuietly(m_strWorkFile);
    m_strWorkFile.clear();
    SetTitle(GetDefaultTitle());
    UpdateCaption();
    KeepRecoverable();
    UpdateAllViews(HINT_SOUND_CHANGED);
    return true;
}

bool CPelorandDoc::OnOpenDocument(const wxString& path)
{
    const std::string file = ToUtf8(path);
    // The file must at least be a readable file before its format is looked at.
    if (const std::string reason = WhyNotReadable(file); !reason.empty()) {
        AppMessageBox(wxString::Format(kMsgCannotOpenFile, path, wxString::FromUTF8(reason)),
                      wxOK | wxICON_EXCLAMATION);
        return false;
    }
    Modify(false);
    ClearHistory(true);

    m_openedAsCopy = false;
    m_copyFolder.clear();
    WAVEFORMATEX format{};
    const int tag = ReadWaveFormat(file, &format);
    if (tag != 0) {
        m_wfx = format;
        DeleteQuietly(m_strWorkFile);
        m_strWorkFile.clear();
        // A recording cut off opens as far as it goes; the file stays as it is.
        const auto length = ReadWaveDataLength(file);
        if (length && length->present < length->declared && format.nAvgBytesPerSec > 0) {
            const double rate = format.nAvgBytesPerSec;
            AppMessageBox(wxString::Format(kMsgSoundCutShort, length->present / rate, length->declared / rate),
                          wxOK | wxICON_EXCLAMATION);
        }
    } else {
        // Other sound files may still become a copy for the telephone.
        TelephoneOffer offer = OfferTelephoneCopy(file);
        if (offer.outcome == TelephoneOffer::Made) {
            AdoptTelephoneCopy(std::move(offer.workFile), offer.title, offer.folder);
            UpdateAllViews(HINT_SOUND_CHANGED);
            return true;
        }
        if (offer.outcome != TelephoneOffer::Failed) AppMessageBox(kMsgCannotHandleFormat, wxOK | wxICON_ERROR);
    }
    KeepRecoverable();
    UpdateAllViews(HINT_SOUND_CHANGED);
    return tag != 0;
}

// A new document whose sound is the copy: modified, titled after the
// source, without a file of its own, so Save asks where.
void CPelorandDoc::AdoptTelephoneCopy(std::string workFile, const wxString& title, const wxString& folder)
{
    m_copyFolder = folder;
    DeleteQuietly(m_strWorkFile);
    m_strWorkFile = std::move(workFile);
    if (ReadWaveFormat(m_strWorkFile, &m_wfx) == 0) m_wfx = WAVEFORMATEX{};
    SetFilename(wxString(), false);
    SetDocumentSaved(false);
    SetTitle(title);
    ClearHistory(false);   // the copy is on no file of the user's
    SetModifiedFlag(true);
    m_openedAsCopy = true;
    UpdateCaption();
}

bool CPelorandDoc::OnSaveDocument(const wxString& target)
{
    if (m_bRecording) return false;
    wxBusyCursor wait;

    const std::string path = ToUtf8(target);
    const std::string ownFile = GetPathName();
    bool saved = false;

    if (!m_strWorkFile.empty()) {
        // The user's file is never deleted first: the working copy is renamed
        // over it, or copied beside it and then renamed, so on any failure it
        // stays as it was, and so do the working copy and the edit.
        if (files::Exists(path)) {
            // A rename would replace a file the user may not write; a folder
            // cannot be replaced by a file at all.
            int error = files::CheckWritable(path);
            if (error == 0 && IsFolder(path)) error = EISDIR;
            if (error != 0) {
                AppMessageBox(IsAccessDenied(error)
                                  ? wxString(kMsgSaveAccessDenied)
                                  : wxString::Format(kMsgSaveDeleteFailed, error),
                              wxOK | wxICON_EXCLAMATION);
                return false;
            }
        }
        // The saved file keeps the permissions and owner of the one it replaces.
        const int error = files::Move(m_strWorkFile, path, files::AttributesForReplacing(path));
        if (error == 0) {
            m_strWorkFile.clear();
            saved = true;
        } else {
            AppMessageBox(wxString::Format(kMsgSaveMoveFailed, error), wxOK | wxICON_EXCLAMATION);
        }
    } else if (!ownFile.empty()) {
        int error = 0;
        if (files::IsSameFile(ownFile, path))
            error = EBUSY;   // a file cannot be copied onto itself (under two names)
        else if (files::Exists(path))
            error = files::CheckWritable(path);
        if (error == 0) error = files::CopyOverwrite(ownFile, path);
        if (error == 0)
            saved = true;
        else
            AppMessageBox(wxString::Format(kMsgSaveCopyFailed, error), wxOK | wxICON_EXCLAMATION);
    }

    if (saved) {
        SetPathName(target, true);
        SetDocumentSaved(true);
        Modify(false);
        m_history.MarkSaved();
    }
    KeepRecoverable();
    UpdateAllViews(HINT_SOUND_CHANGED);
    return saved;
}

bool CPelorandDoc::Save()
{
    const wxString path = GetFilename();
    if (path.empty()) return SaveAs();
    return OnSaveDocument(path);
}

bool CPelorandDoc::SaveAs()
{
    const wxString path = GetFilename();
    const wxString extension = FromUtf8(GetDocString(DocStringField::FilterExt));   // ".wav"
    FileDialogRequest request;
    request.title = kSaveAsTitle;
    request.save = true;
    request.style = wxFD_OVERWRITE_PROMPT;
    request.defaultExt = extension.Mid(1);
    request.filter = FromUtf8(GetDocString(DocStringField::FilterName)) + "|*" + extension + "|" +
                     kAllFilesFilter;
    if (path.empty()) {
        // A copy titled after its source already carries the extension.
        request.fileName = GetTitle().Lower().EndsWith(extension.Lower()) ? GetTitle() : GetTitle() + extension;
        request.folder = m_copyFolder;
    } else {
        const wxFileName name(path);
        request.folder = name.GetPath();
        request.fileName = name.GetFullName();
    }
    if (!Prompts().ChooseFile(request)) return false;
    return OnSaveDocument(request.path);
}

bool CPelorandDoc::OnSaveModified()
{
    if (!IsModified()) return true;
    const wxString name = GetFilename().empty() ? GetTitle() : GetFilename();
    switch (AppMessageBox(wxString::Format(kAskToSave, name), wxYES_NO | wxCANCEL | wxICON_EXCLAMATION)) {
    case wxYES: return Save();
    case wxNO: return true;
    default: return false;
    }
}

void CPelorandDoc::OnUpdateNotRecording(wxUpdateUIEvent& event) { event.Enable(!m_bRecording); }

void CPelorandDoc::OnUpdateNeedsSound(wxUpdateUIEvent& event)
{
    event.Enable(!m_bRecording && m_wfx.wFormatTag != 0);
}
