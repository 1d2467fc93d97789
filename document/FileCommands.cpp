// Import, Export and Convert of the document, Export's enabling rule and
// the format pane.
#include <tuple>

#include <wx/msgdlg.h>

#include "core/Conversions.h"
#include "core/FileServices.h"
#include "core/SoundFiles.h"
#include "document/EditSteps.h"
#include "document/FormatChooser.h"
#include "document/PelorandDoc.h"
#include "document/Profile.h"
#include "document/SoundFileDialog.h"
#include "document/UserPrompts.h"
#include "res/Utf8.h"

namespace {

constexpr const char* kImportFilter = "G.711 A-law files (*.alw)|*.alw|G.711 u-law files (*.ulw)|*.ulw||";
constexpr const char* kExportALawFilter = "G.711 A-law files (*.alw)|*.alw|All Files (*.*)|*.*||";
constexpr const char* kExportMuLawFilter = "G.711 u-law files (*.ulw)|*.ulw|All Files (*.*)|*.*||";
constexpr const char* kImportTitle = "Import";
constexpr const char* kExportTitle = "Export";
constexpr const char* kImportDefaultExt = "wav";

constexpr long kImportFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;                        // 0x804
constexpr long kExportFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;  // 0x806

bool IsG711(int tag) { return tag == WAVE_FORMAT_ALAW || tag == WAVE_FORMAT_MULAW; }

// The name Export proposes: the document's name with the law's extension in
// place of its own, without the folder.
wxString ProposeExportName(wxString name, int tag)
{
    const int dot = name.Find('.', true);
    const int slash = name.Find('/', true);
    if (dot != wxNOT_FOUND && dot > slash) name.Truncate(static_cast<std::size_t>(dot));
    name += "." + wxString(GetFormatExtension(tag));
    const int lastSlash = name.Find('/', true);
    if (lastSlash != wxNOT_FOUND && static_cast<std::size_t>(lastSlash) + 1 < name.length())
        name = name.Mid(static_cast<std::size_t>(lastSlash) + 1);
    return name;
}

// A working copy made for a command that then failed is not kept.
void DropFreshTarget(const std::string& target, bool fresh)
{
    if (fresh && !target.empty()) files::Delete(target);
}

}  // namespace

void CPelorandDoc::OnFileImport(wxCommandEvent&)
{
    UpdateAllViews(HINT_RELEASE_SOUND);
    if (!OnSaveModified()) return;

    CSoundFileDialog dialog(true, kImportDefaultExt, wxString(), kImportFlags, kImportFilter);
    dialog.m_strTitle = kImportTitle;
    dialog.LoadSettings(kProfileImportFile);
    if (dialog.DoModal() != wxID_OK) return;
    dialog.SaveSettings(kProfileImportFile);
    ImportFile(ToUtf8(dialog.GetPathName()));
}

bool CPelorandDoc::ImportFile(const std::string& source)
{
    const int law = GetRawFileType(source);
    // After the save question the old working copy holds nothing worth
    // keeping, so its file takes the imported sound.
    const bool fresh = m_strWorkFile.empty();
    const std::string target = fresh ? MakeTempFileName() : m_strWorkFile;
    if (target.empty()) return false;
    if (ImportRawFile(source, law, target) != CONV_OK) {
        DropFreshTarget(target, fresh);
        return false;
    }

    // A new document, except that the target, now the imported sound, stays.
    m_strWorkFile.clear();
    OnNewDocument();
    GetDefaultFormat(m_wfx, law);
    m_strWorkFile = target;
    ClearHistory(false);   // the imported sound is on no file of the user's
    SetModifiedFlag(true);
    UpdateAllViews(HINT_SOUND_CHANGED);
    return true;
}

void CPelorandDoc::OnFileExport(wxCommandEvent&)
{
    const int tag = m_wfx.wFormatTag;
    if (!IsG711(tag)) return;
    const std::string source = GetWorkPath();

    const std::string pathName = GetPathName();
    const wxString proposed = ProposeExportName(pathName.empty() ? GetTitle() : wxString::FromUTF8(pathName), tag);
    CSoundFileDialog dialog(false, wxString(GetFormatExtension(tag)), proposed, kExportFlags,
                            tag == WAVE_FORMAT_ALAW ? kExportALawFilter : kExportMuLawFilter);
    dialog.m_strTitle = kExportTitle;
    dialog.LoadSettings(kProfileExportFile);
    if (dialog.DoModal() != wxID_OK) return;
    dialog.SaveSettings(kProfileExportFile);

    // Not reported either way; the document does not change.
    ExportRawFile(source, ToUtf8(dialog.GetPathName()));
}

void CPelorandDoc::OnFileConvert(wxCommandEvent&)
{
    WAVEFORMATEX format = m_wfx;
    const MMRESULT code = ChooseFormat(this, format);
    if (code == MMSYSERR_NOERROR) {
        const std::string source = GetWorkPath();
        const bool fresh = m_strWorkFile.empty();
        // The sound is never converted in place: the document's own file
        // stays as it is until Save.
        const std::string target = fresh ? MakeTempFileName() : m_strWorkFile;
        if (target.empty()) return;
        // The working copy is converted in place: the sound before goes to
        // Undo as a copy.
        std::optional<std::string> before = CopyCurrentSound();
        if (ConvertWaveFile(source, format, target, ResultAccess::Private) != CONV_OK) {
            DropFreshTarget(target, fresh);
            if (before && !before->empty()) files::Delete(*before);
            return;
        }
        KeepUndoStep(kStepConvert, std::move(before));
        m_wfx = format;
        m_strWorkFile = target;
        SetModifiedFlag(true);
        UpdateAllViews(HINT_SOUND_CHANGED);
        return;
    }

    wxString error;
    if (code == MMSYSERR_NODRIVER)
        error = kMsgChooserNoDriver;
    else if (code != ACMERR_CANCELED)
        error = GetChooserErrorText(code);
    if (!error.empty()) AppMessageBox(kMsgChooserLoadError + error, wxOK | wxICON_ERROR);
}

void CPelorandDoc::OnUpdateFileExport(wxUpdateUIEvent& event)
{
    event.Enable(!m_bRecording && IsG711(m_wfx.wFormatTag));
}

void CPelorandDoc::OnUpdateIndicatorFormat(wxUpdateUIEvent& event)
{
    event.Enable(true);
    if (m_wfx.wFormatTag == 0) {
        event.SetText(wxString());
        return;
    }
    const auto shown = [](const WAVEFORMATEX& f) {
        return std::tuple(f.wFormatTag, f.nSamplesPerSec, f.wBitsPerSample, f.nChannels);
    };
    if (m_paneFormatText.empty() || shown(m_paneFormat) != shown(m_wfx)) {
        m_paneFormat = m_wfx;
        m_paneFormatText = GetFormatPaneText(m_wfx);
    }
    event.SetText(m_paneFormatText);
}
