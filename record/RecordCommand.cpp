// Recording into the document from the position slider. The sound is
// recorded by the "sndtemp" device over the document's current sound (or an
// empty PCM file for a new document) and saved into a new temporary file
// that the document adopts as its working copy.
#include "record/RecordCommand.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <wx/evtloop.h>

#include "core/Conversions.h"
#include "core/FileServices.h"
#include "document/EditSteps.h"
#include "document/PelorandDoc.h"
#include "document/UserPrompts.h"
#include "platform/mci/Mci.h"
#include "record/EditMessages.h"
#include "record/RecordJournal.h"
#include "res/Resource.h"
#include "view/PelorandView.h"

namespace {

// Longest wait of one pass of the recording loop for the next event. Timer
// ticks, input and queued notices end the wait at once, so this only bounds
// how long a device that stopped by itself goes unnoticed.
constexpr unsigned long kWaitForEventMs = 100;

// Makes sure an event loop is active while the recording waits (a command
// sent from outside any loop, as a test may do, has none).
class ActiveEventLoop {
public:
    ActiveEventLoop()
    {
        m_loop = wxEventLoopBase::GetActive();
        if (!m_loop) {
            m_own = std::make_unique<wxEventLoop>();
            m_activation = std::make_unique<wxEventLoopActivator>(m_own.get());
            m_loop = m_own.get();
        }
    }
    // Sleeps until an event arrives or `ms` pass; dispatches that event.
    // False when none came.
    bool WaitForEvent(unsigned long ms) { return m_loop->DispatchTimeout(ms) != -1; }

private:
    wxEventLoopBase* m_loop = nullptr;
    std::unique_ptr<wxEventLoopBase> m_own;
    std::unique_ptr<wxEventLoopActivator> m_activation;
};

void ShowError(const wxString& text) { AppMessageBox(text, wxOK | wxICON_ERROR); }

}  // namespace

CRecordCommand::CRecordCommand(CPelorandView& view) : m_view(view)
{
    Bind(wxEVT_MENU, &CRecordCommand::OnSoundRecord, this, ID_SOUND_RECORD);
    Bind(wxEVT_UPDATE_UI, &CRecordCommand::OnUpdateSoundRecord, this, ID_SOUND_RECORD);
}

void CRecordCommand::OnUpdateSoundRecord(wxUpdateUIEvent& event)
{
    bool enabled = false;
    if (m_view.CanPlay() && m_view.CanSave() && m_view.CanRecord()) {
        if (m_view.GetOpenDevice() == 0) {
            enabled = true;
        } else {
            const std::string snd = SoundDevice::Player().ModeText();
            enabled = snd == kMciModePaused || snd == kMciModeStopped;
        }
    }
    event.Enable(enabled);
}

void CRecordCommand::OnSoundRecord(wxCommandEvent&)
{
    if (!m_view.CanPlay() || !m_view.CanSave() || !m_view.CanRecord()) return;
    CPelorandDoc* doc = m_view.GetDocument();
    if (!doc) return;

    if (m_view.GetOpenDevice() != 0) {
        SoundDevice::Player().Stop();
        SoundDevice::Player().Close();
        m_view.SetOpenDevice(0);
    }

    const std::string source = doc->GetWorkPath();
    const std::string target = MakeTempFileName();
    if (target.empty()) {
        ShowError(kMsgNoTempFileName);
        return;
    }
    if (source.empty()) {
        const int result = CreateEmptyWaveFile(target, WAVE_FORMAT_PCM);
        if (result != CONV_OK) {
            // Nobody else knows this file: leave no empty temporary behind.
            files::Delete(target);
            ShowError(wxString(kMsgCannotPrepareEmptyWave) + GetConvertErrorText(result));
            return;
        }
        doc->SetWorkFile(target);
    }

    m_view.StartPlayTimer();
    doc->SetRecording(true);
    m_view.SetRecordingMeters(true);   // the input's meter shows what is recorded
    const int position = m_view.GetSliderPosition();
    m_recordingBrokeOff = false;
    RecordJournal journal;
    const unsigned long error = RecordIntoFile(source, std::to_string(position), target, &journal);

    const bool windowExists = m_view.GetForm() != nullptr;
    if (windowExists) {
        doc->SetRecording(false);
        doc->SetRecordingFile(std::string());
        m_view.SetRecordingMeters(false);
        m_view.KillPlayTimer();
    }

    if (error != 0 && windowExists && journal.Active() && journal.FramesKept() > 0) {
        // The recording could not be saved whole (a full disk): the part
        // written while it was captured is kept instead of nothing.
        ShowError(kMsgCannotRecord + CPelorandView::GetMciErrorText(error) + kMsgRecordingPartKept);
        if (source.empty()) doc->SetWorkFile(std::string());
        doc->ReplaceWorkFile(target, kStepRecord);
        m_view.ReloadSoundLength(false);
        doc->SetModifiedFlag(true);
        return;
    }
    if (error != 0) {
        // The target is removed in both cases: for a new document it was the
        // sound being recorded into, otherwise an empty or partial file that
        // no one would ever own.
        files::Delete(target);
        if (windowExists) {
            ShowError(kMsgCannotRecord + CPelorandView::GetMciErrorText(error));
            if (source.empty()) doc->SetWorkFile(std::string());
        }
        return;
    }

    // A new document recorded into the file it adopted before: before that
    // there was no sound at all.
    if (source.empty()) doc->SetWorkFile(std::string());
    doc->ReplaceWorkFile(target, kStepRecord);
    m_view.ReloadSoundLength(false);
    doc->SetModifiedFlag(true);
    if (m_recordingBrokeOff) AppMessageBox(kMsgRecordingBrokeOff, wxOK | wxICON_EXCLAMATION);
}

unsigned long CRecordCommand::RecordIntoFile(std::string source, std::string position,
                                             std::string target, RecordJournal* journal)
{
    if (source.empty()) source = target;
    const SoundDevice& sndtemp = SoundDevice::Recorder();
    const MciOpened opened = sndtemp.Open(source);
    if (opened.error != 0) return opened.error;
    m_view.SetOpenDevice(opened.deviceId);

    m_view.ReloadSoundLength(false);

    unsigned long error = sndtemp.Record(position);
    if (error != 0) {
        sndtemp.Close();
        m_view.SetOpenDevice(0);
        return error;
    }

    // The target is written as the sound comes in, and named as the work
    // to recover, so that a crash loses at most about a second of it.
    CPelorandDoc* doc = m_view.GetDocument();
    const auto fromMs = static_cast<std::uint64_t>(std::max(0L, std::atol(position.c_str())));
    if (journal && doc && journal->Start(std::string(sndtemp.Alias()), source, target, doc->GetFormat().wFormatTag, fromMs))
        doc->SetRecordingFile(target);

    // Each pass asks the device and lets the user interface run; Stop ends
    // the wait by killing timer 1. Between passes the loop sleeps until the
    // next event instead of polling the device flat out.
    // A wait that ended with nothing come changed nothing on the screen: the
    // window's idle pass is left for the next event.
    {
        ActiveEventLoop loop;
        bool woken = true;
        while (m_view.IsPlayTimerRunning()) {
            if (!sndtemp.IsRecording()) {
                // Not stopped by the user: the device lost its input (the
                // sound server went away). What it holds is saved as usual.
                m_recordingBrokeOff = true;
                break;
            }
            if (journal) journal->Write();
            if (woken) m_view.PumpMessages();
            if (!m_view.IsPlayTimerRunning()) break;
            woken = loop.WaitForEvent(kWaitForEventMs);
        }
    }
    // The journal's file is the recording, written once as it came: only
    // without a journal (a sound it cannot keep), or when it could not end
    // whole, does the device write the whole sound again.
    const bool written = journal && journal->Active() && journal->Finish();
    if (!written && (error = sndtemp.Save(target)) != 0) {
        sndtemp.Close();
        m_view.SetOpenDevice(0);
        return error;
    }
    // The recorded sound is in a file the document has not adopted yet.
    m_view.SetOpenDevice(0);
    m_view.ForgetLength();
    return sndtemp.Close();
}
