/*
 * Carries the menu command from the margin dialog through the search for speech to a single edit
 * of the document. FindWaveFileSilence fills a SilenceTrim, whose keep range becomes the
 * selection, the seconds in the question and the part KeepWithFades is given. CanTrim guards the
 * menu item, the start of the command and the moment before the cut; the code after it relies on
 * the waveform, single channel and 8000 Hz it has checked.
 */
#include "record/TrimSilenceCommand.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/Conversions.h"
#include "core/SilenceTrim.h"
#include "core/SilenceTrimFiles.h"
#include "core/SoundEdit.h"
#include "document/EditSteps.h"
#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "document/Profile.h"
#include "document/UserPrompts.h"
#include "record/EditMessages.h"
#include "record/SoundBusy.h"
#include "record/TrimSilenceDlg.h"
#include "res/Resource.h"

namespace {

constexpr const char* kNoSpeechToTrim = "No speech was found in the sound: nothing is trimmed.";
constexpr const char* kNoSilenceToTrim = "There is no silence to trim beyond the margin.";
// Filled with the seconds cut before and after the selection.
constexpr const char* kAskTrimSilence = "Cut %.1f s before and %.1f s after the selection?";

}  // namespace

CTrimSilenceCommand::CTrimSilenceCommand(CPelorandView& view) : m_view(view)
{
    Bind(wxEVT_MENU, &CTrimSilenceCommand::OnSoundTrimSilence, this, ID_SOUND_TRIM_SILENCE);
    Bind(wxEVT_UPDATE_UI, &CTrimSilenceCommand::OnUpdateSoundTrimSilence, this, ID_SOUND_TRIM_SILENCE);
}

// The speech decision is made at the telephone rate, on one channel.
bool CTrimSilenceCommand::CanTrim()
{
    const CPelorandDoc* doc = m_view.GetDocument();
    if (!doc || doc->IsRecording() || doc->GetWorkPath().empty() || !m_view.GetWaveform() ||
        m_view.GetWaveform()->GetFrames() == 0)
        return false;
    const WAVEFORMATEX& format = doc->GetFormat();
    return format.nChannels == 1 && format.nSamplesPerSec == 8000 && !SoundPlaysOrRecords(m_view);
}

void CTrimSilenceCommand::OnUpdateSoundTrimSilence(wxUpdateUIEvent& event) { event.Enable(CanTrim()); }

void CTrimSilenceCommand::OnSoundTrimSilence(wxCommandEvent&)
{
    if (!CanTrim()) return;
    CPelorandDoc* doc = m_view.GetDocument();
    CTrimSilenceDlg dialog(m_view.GetMainFrame(), GetProfileInt(kProfileTrimMargin, static_cast<int>(kDefaultTrimMarginMs)));
    if (Prompts().RunModal(dialog) != wxID_OK) return;
    // Stored before the search, so the margin is remembered even when nothing is cut.
    const int margin = std::clamp(dialog.GetMarginMs(), 0, kMaxTrimMarginMs);
    WriteProfileInt(kProfileTrimMargin, margin);

    SilenceTrim trim;
    if (const int code = FindWaveFileSilence(doc->GetWorkPath(), margin, trim); code != CONV_OK) {
        AppMessageBox(wxString::FromUTF8(std::string(kMsgCannotEdit) + GetConvertErrorText(code)), wxOK | wxICON_ERROR);
        return;
    }
    if (!trim.hasSpeech || !trim.CutsSomething()) {
        AppMessageBox(wxString::FromUTF8(trim.hasSpeech ? kNoSilenceToTrim : kNoSpeechToTrim), wxOK | wxICON_INFORMATION);
        return;
    }
    CWaveformView* wave = m_view.GetWaveform();
    const FrameRange keep{trim.keepBegin, trim.keepEnd};
    // The selection stays if the user answers No or the edit fails.
    wave->SetSelection(keep);
    char question[160];
    // keepEnd is the first sample after the kept part. With keepBegin 4000, keepEnd 72000 and
    // 80000 samples, the question names 0.5 s before and 1.0 s after.
    std::snprintf(question, sizeof question, kAskTrimSilence, trim.keepBegin / 8000.0,
                  (trim.samples - trim.keepEnd) / 8000.0);
    if (AppMessageBox(wxString::FromUTF8(question), wxYES_NO | wxICON_QUESTION) != wxYES) return;
    // Playing or recording may have begun while the question was open.
    if (!CanTrim()) return;

    // The timer and the devices let go of the sound before EditSound changes it.
    m_view.KillPlayTimer();
    SoundDevice::CloseAll();
    m_view.SetOpenDevice(0);
    const std::uint64_t fade = TrimFadeSamples(trim);
    const int code = doc->EditSound(kStepTrimSilence, [&](const std::string& source, const std::string& target) {
        return KeepWithFades(source, keep, fade, target);
    });
    if (code != CONV_OK) {
        AppMessageBox(wxString::FromUTF8(std::string(kMsgCannotEdit) + GetConvertErrorText(code)), wxOK | wxICON_ERROR);
        return;
    }
    // The selection counts frames of the old sound, so it is dropped once the edit has succeeded.
    m_view.ReloadSoundLength(true);
    wave->ClearSelection();
}
