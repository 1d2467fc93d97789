#pragma once
// The one sound document: a wave file on disk, never loaded into memory.
// It knows where the current sound is (its own file, or a temporary working
// copy holding unsaved edits), the sound's format, and whether a recording
// runs. Save moves the working copy onto the user's file.

#include <functional>
#include <optional>
#include <string>

#include <wx/docview.h>

#include "core/EditHistory.h"
#include "core/RecoveryRecord.h"
#include "core/SoundFormat.h"

// View-update hints (hint 0, the framework's own, counts as 1).
inline constexpr int HINT_SOUND_CHANGED = 1;
inline constexpr int HINT_RELEASE_SOUND = 2;

// Messages of the document.
inline constexpr const char* kMsgCannotHandleFormat =
    "Sorry, cannot handle the sound format of the selected file.";
inline constexpr const char* kMsgSaveAccessDenied =
    "Sorry, couldn't save the current file.\n\nThe delete operation failed. Access is denied.";
inline constexpr const char* kMsgSaveDeleteFailed =
    "Sorry, couldn't save the current file.\n\nDelete operation failed. Error code: %d.";
inline constexpr const char* kMsgSaveMoveFailed =
    "Sorry, couldn't save the current file.\n\nFile move failed. Error code: %d.";
inline constexpr const char* kMsgSaveCopyFailed =
    "Sorry, couldn't save the current file.\n\nFile copy failed. Error code: %d.";

// A wave file that ends before its data chunk does: seconds read, seconds declared.
inline constexpr const char* kMsgSoundCutShort =
    "The file ends before its sound does: %.1f s of %.1f s could be read.";

// The framework's message for a file that cannot be read: path, reason.
inline constexpr const char* kMsgCannotOpenFile = "Cannot open the file %s.\n\n%s";

// A hint as it travels through wxDocument::UpdateAllViews.
class CUpdateHint : public wxObject {
public:
    explicit CUpdateHint(int value) : m_value(value) {}
    int m_value;
};
// The hint number of an update; no hint object is the framework's 0.
int GetHintValue(const wxObject* hint);

class CPelorandDoc : public wxDocument {
public:
    CPelorandDoc();
    ~CPelorandDoc() override;

    // The file that holds the current sound: the working copy, else the
    // document's own file (empty for a new document).
    std::string GetWorkPath() const;
    // Adopts `path` as the working copy (see the .cpp for the exact rules).
    void SetWorkFile(std::string path);
    void SetRecording(bool flag);
    // The file a running recording is written into as it is captured
    // (empty: none): while set, the unsaved work to recover is that file.
    void SetRecordingFile(std::string path);

    // Undo and Redo of the edits (document/EditSteps.cpp). An edit that made
    // a new file of the sound adopts it with ReplaceWorkFile: the sound before
    // it is kept as the step `stepName` ("Delete Before"). An edit that
    // rewrites the working copy in place first takes CopyCurrentSound() and
    // hands it to KeepUndoStep once it succeeded (or deletes it).
    void ReplaceWorkFile(std::string path, std::string stepName);
    // A private copy of the sound as it is now; empty for no sound at all,
    // none when the copy failed.
    std::optional<std::string> CopyCurrentSound() const;
    void KeepUndoStep(std::string stepName, std::optional<std::string> before);
    // An edit that `write(source, target)` (a conversion result code) makes
    // of the sound into a new temporary file, adopted as the undo step
    // `stepName` and marked modified; the views are not told. CONV_OK, or
    // CONV_NO_SOURCE without a sound, CONV_FILE_IO without a temporary file,
    // the writer's code; on failure nothing changed and nothing is left.
    using SoundWriter = std::function<int(const std::string& source, const std::string& target)>;
    int EditSound(std::string stepName, const SoundWriter& write);
    bool CanUndo() const { return m_history.CanUndo(); }
    bool CanRedo() const { return m_history.CanRedo(); }
    const std::string& GetUndoName() const { return m_history.UndoName(); }
    const std::string& GetRedoName() const { return m_history.RedoName(); }
    // Takes the last edit back or makes it again: the views are told, and
    // the sound is modified unless it is the one last saved or opened.
    bool Undo();
    bool Redo();
    // Forgets every step and removes their files; `saved`: the sound now is
    // the one on the document's own file (or none), not an unsaved one.
    void ClearHistory(bool saved);

    void SetModifiedFlag(bool modified = true) { Modify(modified); }
    // Every change of the modified flag brings the recovery record up to date.
    void Modify(bool modified) override;

    // Unsaved work found at start-up (document/RecoveredWork.cpp): the
    // working copy `workFile` becomes the document's sound, modified, with
    // `path` as its file (none: never saved, titled `title`).
    void AdoptRecoveredWork(std::string workFile, const std::string& path, const wxString& title);
    // The program ends without the user's word (a signal): the history's
    // files go, unsaved work stays on disk with its record for the next start.
    void EndKeepingWork();
    // The document's own file; empty when it has none.
    std::string GetPathName() const;
    // Makes `path` the document's file: title, caption, recent-file list.
    void SetPathName(const wxString& path, bool addToRecentFiles = true);
    // The title a new document gets ("Sound").
    static wxString GetDefaultTitle();

    using wxDocument::UpdateAllViews;
    void UpdateAllViews(int hint);

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    // Save onto the document's file, or ask for a name when it has none.
    bool Save() override;
    bool SaveAs() override;
    // The Yes/No/Cancel question before unsaved changes would be dropped.
    bool OnSaveModified() override;
    // The sound never passes through the framework's streams.
    bool DoSaveDocument(const wxString&) override { return false; }
    bool DoOpenDocument(const wxString&) override { return false; }

    void OnFileSave(wxCommandEvent&) { Save(); }
    void OnFileSaveAs(wxCommandEvent&) { SaveAs(); }
    // File commands (doc/FileCommands.cpp) and the enabling rules.
    void OnFileImport(wxCommandEvent& event);
    // The raw G.711 file `source` as a new, unsaved sound, as File > Import
    // makes it (after its save question); false when it cannot be imported.
    bool ImportFile(const std::string& source);
    void OnFileExport(wxCommandEvent& event);
    void OnFileConvert(wxCommandEvent& event);
    // Sound > Speech Level (document/SpeechLevelCommand.cpp).
    void OnSoundSpeechLevel(wxCommandEvent& event);
    void OnUpdateNotRecording(wxUpdateUIEvent& event);
    void OnUpdateFileExport(wxUpdateUIEvent& event);
    void OnUpdateNeedsSound(wxUpdateUIEvent& event);
    void OnUpdateIndicatorFormat(wxUpdateUIEvent& event);

    // The last OnOpenDocument made a telephone copy of the file instead of
    // opening it: the document is new and modified, and has no file yet.
    bool OpenedAsCopy() const { return m_openedAsCopy; }

    // The working copy; empty when the document's own file is current.
    const std::string& GetWorkFile() const { return m_strWorkFile; }
    // A recording runs (SetRecording).
    bool IsRecording() const { return m_bRecording; }
    // The format of the current sound; tag 0: no sound.
    const WAVEFORMATEX& GetFormat() const { return m_wfx; }

private:
    void UpdateCaption();
    bool StepHistory(bool undo);
    void AdoptTelephoneCopy(std::string workFile, const wxString& title, const wxString& folder);

    // Writes (or removes) the record that lets the next start recover the
    // unsaved sound.
    void KeepRecoverable();

    std::string m_strWorkFile;
    bool m_bRecording = false;
    WAVEFORMATEX m_wfx{};
    EditHistory m_history;
    // The format pane's text and the format it was written for: asked at
    // every idle pass, written anew only when the format changes.
    WAVEFORMATEX m_paneFormat{};
    wxString m_paneFormatText;
    bool m_openedAsCopy = false;
    wxString m_copyFolder;   // where Save proposes a copy without a file: its source's folder
    std::string m_recordingFile;
    recovery::Keeper m_keeper;   // declared last: removed after the files it names

    wxDECLARE_DYNAMIC_CLASS(CPelorandDoc);
    wxDECLARE_EVENT_TABLE();
};
