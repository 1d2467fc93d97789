// Edits of the selection. Each writes the edited sound as a new working
// copy in the document's own coding (core/SoundEdit.h: outside the edited
// range the bytes stay as they were) and is one undo step. Like Undo they
// wait while the sound plays or is recorded; a paused or stopped device is
// closed first, as the sound changes under it.
#include "record/SelectionCommands.h"

#include <algorithm>
#include <string>

#include "core/Conversions.h"
#include "core/FileServices.h"
#include "document/EditSteps.h"
#include "document/PelorandDoc.h"
#include "document/UserPrompts.h"
#include "record/EditMessages.h"
#include "record/SoundBusy.h"
#include "record/SoundClipboard.h"
#include "res/Resource.h"
#include "view/PelorandView.h"

namespace {

// Each row serves both the constructor, which binds and enables the command, and OnRangeEdit,
// which looks it up by id. An edit that keeps the sound's length needs only a new row here.
struct RangeCommand {
    int id;
    RangeEdit edit;
    const char* stepName;
};
constexpr RangeCommand kRangeCommands[] = {
    {ID_SOUND_TRIM_TO_SELECTION, RangeEdit::Keep, kStepTrimToSelection},
    {ID_SOUND_SILENCE, RangeEdit::Silence, kStepSilence},
    {ID_SOUND_FADE_IN, RangeEdit::FadeIn, kStepFadeIn},
    {ID_SOUND_FADE_OUT, RangeEdit::FadeOut, kStepFadeOut},
};

void ShowEditFailure(int code)
{
    AppMessageBox(wxString::FromUTF8(std::string(kMsgCannotEdit) + GetConvertErrorText(code)), wxOK | wxICON_ERROR);
}

}  // namespace

CSelectionCommands::CSelectionCommands(CPelorandView& view) : m_view(view)
{
    Bind(wxEVT_MENU, &CSelectionCommands::OnEditCut, this, ID_EDIT_CUT);
    Bind(wxEVT_MENU, &CSelectionCommands::OnEditCopy, this, ID_EDIT_COPY);
    Bind(wxEVT_MENU, &CSelectionCommands::OnEditPaste, this, ID_EDIT_PASTE);
    Bind(wxEVT_MENU, &CSelectionCommands::OnEditClear, this, ID_EDIT_CLEAR);
    Bind(wxEVT_MENU, &CSelectionCommands::OnEditSelectAll, this, ID_EDIT_SELECT_ALL);
    // These share their enabling with the range edits because all of them need a selection. Paste
    // and Select All work without one and have their own handlers.
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_CLEAR})
        Bind(wxEVT_UPDATE_UI, &CSelectionCommands::OnUpdateNeedsSelection, this, id);
    for (const RangeCommand& c : kRangeCommands) {
        Bind(wxEVT_MENU, &CSelectionCommands::OnRangeEdit, this, c.id);
        Bind(wxEVT_UPDATE_UI, &CSelectionCommands::OnUpdateNeedsSelection, this, c.id);
    }
    Bind(wxEVT_UPDATE_UI, &CSelectionCommands::OnUpdateEditPaste, this, ID_EDIT_PASTE);
    Bind(wxEVT_UPDATE_UI, &CSelectionCommands::OnUpdateEditSelectAll, this, ID_EDIT_SELECT_ALL);
}

// True also means that the document and the waveform exist, and the code that runs after this
// check uses both without testing them again.
bool CSelectionCommands::CanEdit()
{
    const CPelorandDoc* doc = m_view.GetDocument();
    return doc && !doc->IsRecording() && !doc->GetWorkPath().empty() && m_view.GetWaveform() &&
           m_view.GetWaveform()->GetFrames() != 0 && !SoundPlaysOrRecords(m_view);
}

// When this returns false nothing has been touched. Otherwise the timer is stopped before the
// devices close, and the view's device id goes back to 0 so that it names no closed device.
bool CSelectionCommands::BeginEdit()
{
    if (!CanEdit()) return false;
    m_view.KillPlayTimer();
    SoundDevice::CloseAll();
    m_view.SetOpenDevice(0);
    return true;
}

// Turns the slider's milliseconds into a frame, rounded down and held within the sound: 1500 ms at
// 8000 frames per second is frame 12000. A negative position counts as 0. The waveform must exist,
// so call this only after CanEdit has held.
std::uint64_t CSelectionCommands::PositionFrame()
{
    const CWaveformView* wave = m_view.GetWaveform();
    const auto ms = static_cast<std::uint64_t>(std::max(0, m_view.GetSliderPosition()));
    return std::min(wave->GetFrames(), ms * wave->GetSummary().FramesPerSecond() / 1000);
}

// Brings the view in line with the new sound. The reload comes first because PasteIntoNothing
// arrives here with a sound that was not there before, and the rate is read from the waveform
// afterwards. An empty range leaves nothing selected.
void CSelectionCommands::AfterEdit(std::uint64_t positionFrame, FrameRange selection)
{
    m_view.ReloadSoundLength(false);
    CWaveformView* wave = m_view.GetWaveform();
    // At least 1, so that the division below cannot be by zero. Frame 12000 at a rate of 8000
    // gives 1500 ms.
    const std::uint32_t rate = std::max<std::uint32_t>(1, wave->GetSummary().FramesPerSecond());
    m_view.PlacePosition(static_cast<std::uint32_t>(positionFrame * 1000 / rate));
    wave->SetSelection(selection);
    wave->SyncPosition();
}

std::string CSelectionCommands::CopySelection(FrameRange selection)
{
    const CPelorandDoc* doc = m_view.GetDocument();
    std::string clip = MakeTempFileName();
    if (clip.empty()) return {};
    // Keep drops everything outside the range, so the same edit that trims the document writes the
    // clip here, while the working copy is only the source. The caller owns the returned file.
    if (const int code = EditWaveFile(doc->GetWorkPath(), RangeEdit::Keep, selection, clip); code != CONV_OK) {
        files::Delete(clip);
        ShowEditFailure(code);
        return {};
    }
    return clip;
}

bool CSelectionCommands::Apply(const char* stepName, RangeEdit edit, FrameRange selection)
{
    CPelorandDoc* doc = m_view.GetDocument();
    // EditSound supplies the file to read and the file to write; the edit only has to fill the
    // target and report a conversion code.
    const int code = doc->EditSound(stepName, [&](const std::string& source, const std::string& target) {
        return EditWaveFile(source, edit, selection, target);
    });
    if (code != CONV_OK) {
        ShowEditFailure(code);
        return false;
    }
    return true;
}

void CSelectionCommands::OnEditCopy(wxCommandEvent&)
{
    const FrameRange selection = m_view.GetWaveform() ? m_view.GetWaveform()->GetSelection() : FrameRange();
    // CanEdit is enough here: copying leaves the document's sound as it is, so a paused device
    // need not be closed by BeginEdit.
    if (!CanEdit() || selection.Empty()) return;
    if (std::string clip = CopySelection(selection); !clip.empty()) PutSoundOnClipboard(std::move(clip));
}

void CSelectionCommands::OnEditCut(wxCommandEvent&)
{
    const FrameRange selection = m_view.GetWaveform() ? m_view.GetWaveform()->GetSelection() : FrameRange();
    if (selection.Empty() || !BeginEdit()) return;
    // The clip is taken before the deletion, while the selected frames are still in the working
    // copy. It reaches the clipboard only after the deletion succeeded, so a failed Cut leaves the
    // clipboard's former content in place.
    std::string clip = CopySelection(selection);
    if (clip.empty()) return;
    if (!Apply(kStepCut, RangeEdit::Delete, selection)) {
        files::Delete(clip);
        return;
    }
    PutSoundOnClipboard(std::move(clip));
    AfterEdit(selection.begin, {});
}

void CSelectionCommands::OnEditClear(wxCommandEvent&)
{
    const FrameRange selection = m_view.GetWaveform() ? m_view.GetWaveform()->GetSelection() : FrameRange();
    if (selection.Empty() || !BeginEdit()) return;
    // The removed frames leave no range to select, so the position goes to where they began.
    if (Apply(kStepDelete, RangeEdit::Delete, selection)) AfterEdit(selection.begin, {});
}

// Over the selection, or at the position without one; the pasted sound is
// selected afterwards.
void CSelectionCommands::OnEditPaste(wxCommandEvent&)
{
    CPelorandDoc* doc = m_view.GetDocument();
    // Must come before CanEdit, which refuses a document without a working file.
    if (doc && doc->GetWorkPath().empty() && CanPasteIntoNothing()) return PasteIntoNothing();
    if (!CanEdit()) return;
    const auto sound = ProbeWaveSound(doc->GetWorkPath());
    if (!sound) return;
    FrameRange range = m_view.GetWaveform()->GetSelection();
    // An empty range at the position makes the splice an insertion: nothing is replaced.
    if (range.Empty()) range = {PositionFrame(), PositionFrame()};
    // The clip is converted to the document's format here, before BeginEdit, so a clipboard
    // without a usable sound leaves a paused device open.
    const std::optional<std::string> clip = TakeClipboardSound(sound->format);
    if (!clip) {
        AppMessageBox(wxString::FromUTF8(kMsgNothingToPaste), wxOK | wxICON_EXCLAMATION);
        return;
    }
    const auto pasted = ProbeWaveSound(*clip);
    // The clip's length is needed for the selection afterwards. BeginEdit tests CanEdit once more,
    // and if either fails the temporary clip has to go.
    if (!pasted || !BeginEdit()) {
        files::Delete(*clip);
        return;
    }
    const int code = doc->EditSound(kStepPaste, [&](const std::string& source, const std::string& target) {
        return SpliceWaveFile(source, range, *clip, target);
    });
    // The clip is this method's own temporary file, needed no longer whether the splice worked or
    // not.
    files::Delete(*clip);
    if (code != CONV_OK) {
        ShowEditFailure(code);
        return;
    }
    // 4000 frames pasted at frame 10000 leave 10000 to 14000 selected.
    AfterEdit(range.begin, {range.begin, range.begin + pasted->frames});
}

// A new document without sound: the clipboard's sound becomes its sound.
bool CSelectionCommands::CanPasteIntoNothing()
{
    const CPelorandDoc* doc = m_view.GetDocument();
    return doc && !doc->IsRecording() && doc->GetWorkPath().empty() && m_view.CanPlay() &&
           !SoundPlaysOrRecords(m_view);
}

void CSelectionCommands::PasteIntoNothing()
{
    // A format tag of 0 asks for no particular coding, so InFormat hands back a readable sound
    // unchanged.
    std::optional<std::string> clip = TakeClipboardSound(WAVEFORMATEX{});
    if (!clip) {
        AppMessageBox(wxString::FromUTF8(kMsgNothingToPaste), wxOK | wxICON_EXCLAMATION);
        return;
    }
    // Probed before the path is moved into the document below.
    const auto pasted = ProbeWaveSound(*clip);
    CPelorandDoc* doc = m_view.GetDocument();
    doc->ReplaceWorkFile(std::move(*clip), kStepPaste);
    doc->Modify(true);
    // Selects the whole pasted sound, or nothing if its length could not be read.
    AfterEdit(0, {0, pasted ? pasted->frames : 0});
}

void CSelectionCommands::OnEditSelectAll(wxCommandEvent&)
{
    if (CWaveformView* wave = m_view.GetWaveform()) wave->SelectAll();
}

void CSelectionCommands::OnRangeEdit(wxCommandEvent& event)
{
    const FrameRange selection = m_view.GetWaveform() ? m_view.GetWaveform()->GetSelection() : FrameRange();
    for (const RangeCommand& c : kRangeCommands) {
        if (c.id != event.GetId()) continue;
        if (selection.Empty() || !BeginEdit() || !Apply(c.stepName, c.edit, selection)) return;
        // After a trim the kept part starts at frame 0 and is the whole sound, so the old frame
        // numbers no longer apply. The other edits change samples in place, so position and
        // selection stay.
        if (c.edit == RangeEdit::Keep)
            AfterEdit(0, {});
        else
            AfterEdit(PositionFrame(), selection);
        return;
    }
}

void CSelectionCommands::OnUpdateNeedsSelection(wxUpdateUIEvent& event)
{
    event.Enable(m_view.GetWaveform() && m_view.GetWaveform()->HasSelection() && CanEdit());
}

void CSelectionCommands::OnUpdateEditPaste(wxUpdateUIEvent& event)
{
    // The clipboard is asked last, so watching it starts only once a paste would otherwise be
    // possible.
    event.Enable((CanEdit() || CanPasteIntoNothing()) && ClipboardHasSound());
}

void CSelectionCommands::OnUpdateEditSelectAll(wxUpdateUIEvent& event)
{
    // Does not ask CanEdit: selecting changes no sound, so it stays available during playback.
    event.Enable(m_view.GetWaveform() && m_view.GetWaveform()->GetFrames() != 0);
}
