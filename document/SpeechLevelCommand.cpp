// Sound > Speech Level: measures the document's sound, shows the figures and
// normalizes it to the level the user types (remembered in the profile).
// The result is a new working copy in the sound's own coding; the sound
// before it goes to Undo.
#include <wx/app.h>
#include <wx/utils.h>

#include "core/Conversions.h"
#include "core/FileServices.h"
#include "core/SpeechLevelFiles.h"
#include "document/EditSteps.h"
#include "document/PelorandDoc.h"
#include "document/Profile.h"
#include "document/SpeechLevelDlg.h"
#include "document/UserPrompts.h"
#include "res/Utf8.h"

namespace {

constexpr const char* kMsgCannotMeasure = "Sorry, couldn't measure the speech level.\n\n";
constexpr const char* kMsgCannotNormalize = "Sorry, couldn't normalize the sound.\n\n";

}  // namespace

void CPelorandDoc::OnSoundSpeechLevel(wxCommandEvent&)
{
    if (m_bRecording || m_wfx.wFormatTag == 0) return;
    const std::string source = GetWorkPath();
    SpeechLevel level;
    int code;
    {
        wxBusyCursor wait;
        code = MeasureWaveFile(source, level);
    }
    if (code != CONV_OK) {
        AppMessageBox(kMsgCannotMeasure + wxString(GetLevelErrorText(code)), wxOK | wxICON_ERROR);
        return;
    }

    wxWindow* owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    CSpeechLevelDlg dialog(owner, level, GetProfileString(kProfileSpeechLevel, kDefaultSpeechLevel));
    if (Prompts().RunModal(dialog) != wxID_OK || !level.hasSpeech) return;

    const wxString typed = dialog.GetTargetText().Strip(wxString::both);
    NormalizeRequest request;
    if (!ParseNormalizeRequest(ToUtf8(typed), request)) {
        AppMessageBox(GetLevelErrorText(LEVEL_BAD_LEVEL), wxOK | wxICON_EXCLAMATION);
        return;
    }
    WriteProfileString(kProfileSpeechLevel, typed);

    // Never in place: the document's own file stays as it is until Save,
    // and the working copy goes to Undo as it is.
    const std::string target = MakeTempFileName();
    if (target.empty()) {
        AppMessageBox(kMsgCannotNormalize + wxString(GetLevelErrorText(CONV_FILE_IO)), wxOK | wxICON_ERROR);
        return;
    }
    NormalizeResult result;
    {
        wxBusyCursor wait;
        code = NormalizeWaveFile(source, 0, target, request, result, ResultAccess::Private);
    }
    if (code != CONV_OK) {
        files::Delete(target);
        const std::string why =
            code == LEVEL_WOULD_CLIP ? ClippingMessage(request.level, result.highestLevel) : GetLevelErrorText(code);
        AppMessageBox(kMsgCannotNormalize + FromUtf8(why), wxOK | wxICON_EXCLAMATION);
        return;
    }
    ReplaceWorkFile(target, kStepNormalize);
    SetModifiedFlag(true);
    UpdateAllViews(HINT_SOUND_CHANGED);
}
