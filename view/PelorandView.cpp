#include "view/PelorandView.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/panel.h>
#include <wx/print.h>
#include <wx/settings.h>

#include "document/FormatChooser.h"
#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "document/Profile.h"
#include "res/DialogBuilder.h"
#include "res/Forms.h"
#include "res/Resource.h"
#include "document/AccessibleText.h"
#include "view/AccessibleNames.h"
#include "view/FormFit.h"
#include "view/LevelMeter.h"
#include "view/PositionSpeech.h"
#include "view/ViewEvents.h"

wxDEFINE_EVENT(EVT_MCI_NOTIFY, wxThreadEvent);
wxDEFINE_EVENT(EVT_MIXER_CONTROL_CHANGE, wxThreadEvent);

wxIMPLEMENT_DYNAMIC_CLASS(CPelorandView, wxView);

wxBEGIN_EVENT_TABLE(CPelorandView, wxView)
    EVT_MENU(ID_SOUND_PLAY, CPelorandView::OnSoundPlay)
    EVT_MENU(ID_SOUND_PAUSE, CPelorandView::OnSoundPause)
    EVT_MENU(ID_SOUND_STOP, CPelorandView::OnSoundStop)
    EVT_MENU(ID_SOUND_REWIND, CPelorandView::OnSoundRewind)
    EVT_MENU(ID_SOUND_PLAY_PAUSE, CPelorandView::OnSoundPlayPause)
    EVT_MENU(ID_SETTINGS_AUTO_REWIND, CPelorandView::OnSettingsAutoRewind)
    EVT_MENU(ID_FILE_PRINT, CPelorandView::OnFilePrint)
    EVT_MENU(ID_FILE_PRINT_DIRECT, CPelorandView::OnFilePrintDirect)
    EVT_MENU(ID_FILE_PRINT_PREVIEW, CPelorandView::OnFilePrintPreview)
    EVT_UPDATE_UI(ID_SOUND_PLAY, CPelorandView::OnUpdateSoundPlay)
    EVT_UPDATE_UI(ID_SOUND_PAUSE, CPelorandView::OnUpdateSoundPause)
    EVT_UPDATE_UI(ID_SOUND_STOP, CPelorandView::OnUpdateSoundStop)
    EVT_UPDATE_UI(ID_SOUND_REWIND, CPelorandView::OnUpdateSoundRewind)
    EVT_UPDATE_UI(ID_SETTINGS_AUTO_REWIND, CPelorandView::OnUpdateSettingsAutoRewind)
    EVT_UPDATE_UI(ID_INDICATOR_MODE, CPelorandView::OnUpdateIndicatorMode)
    EVT_UPDATE_UI(ID_INDICATOR_POSITION, CPelorandView::OnUpdateIndicatorPosition)
    EVT_UPDATE_UI(ID_INDICATOR_LENGTH, CPelorandView::OnUpdateIndicatorLength)
    EVT_MENU(ID_VIEW_ZOOM_IN, CPelorandView::OnViewZoomIn)
    EVT_MENU(ID_VIEW_ZOOM_OUT, CPelorandView::OnViewZoomOut)
    EVT_MENU(ID_VIEW_ZOOM_FIT, CPelorandView::OnViewZoomFit)
    EVT_UPDATE_UI(ID_VIEW_ZOOM_IN, CPelorandView::OnUpdateViewZoom)
    EVT_UPDATE_UI(ID_VIEW_ZOOM_OUT, CPelorandView::OnUpdateViewZoom)
    EVT_UPDATE_UI(ID_VIEW_ZOOM_FIT, CPelorandView::OnUpdateViewZoom)
    EVT_TIMER(kPlayTimerId, CPelorandView::OnTimer)
    EVT_TIMER(kMeterTimerId, CPelorandView::OnTimer)
    EVT_COMMAND_SCROLL(IDC_SLIDER_POSITION, CPelorandView::OnHScroll)
    EVT_COMMAND_SCROLL(IDC_SLIDER_IN_VOLUME, CPelorandView::OnVScroll)
    EVT_COMMAND_SCROLL(IDC_SLIDER_OUT_VOLUME, CPelorandView::OnVScroll)
    wx__DECLARE_EVT1(EVT_MCI_NOTIFY, wxID_ANY, wxThreadEventHandler(CPelorandView::OnMciNotify))
    wx__DECLARE_EVT1(EVT_MIXER_CONTROL_CHANGE, wxID_ANY,
                     wxThreadEventHandler(CPelorandView::OnMixerControlChange))
wxEND_EVENT_TABLE()

namespace {

// The form window: paints through the view and forwards nothing else; its
// controls' events travel up to the frame, which hands them to the view.
class CSoundForm : public wxPanel {
public:
    CSoundForm(wxWindow* parent, CPelorandView* view)
        : wxPanel(parent, IDD_PELORAND_FORM, wxDefaultPosition, wxDefaultSize,
                  wxTAB_TRAVERSAL | wxBORDER_STATIC),
          m_view(view)
    {
        // The form keeps the dialog colour; only the frame behind it is white.
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE));
        SetBackgroundStyle(wxBG_STYLE_SYSTEM);   // no erase event: see CMainFrame
        Bind(wxEVT_PAINT, &CSoundForm::OnPaint, this);
    }

private:
    // The view draws along the top edge only: the many paints for the
    // controls' own changes (the thumb, the meters) leave that edge alone
    // and need no drawing context (GTK asks for none; wx has painted the
    // background already).
    void OnPaint(wxPaintEvent&)
    {
        if (!m_view || !IsExposed(0, 0, GetClientSize().x, 1)) return;
        wxPaintDC dc(this);
        m_view->OnDraw(&dc);
    }

    CPelorandView* m_view;
};

template <typename Control>
Control* FindControl(wxWindow* form, int id)
{
    return dynamic_cast<Control*>(form->FindWindow(id));
}

}  // namespace

CPelorandView::CPelorandView() : m_playTimer(this, kPlayTimerId), m_meterTimer(this, kMeterTimerId)
{
    m_bCanPlay = ProbeCanPlay();
    if (m_bCanPlay) {
        m_bCanSave = SoundDevice::WaveaudioCan("save");
        m_bCanRecord = SoundDevice::WaveaudioCan("record");
    }
    m_nSrcLine = static_cast<std::uint32_t>(GetProfileInt(kProfileSrcLine, -1));
    m_bAutoRewind = GetProfileInt(kProfileAutoRewind, 0) != 0;
}

CPelorandView::~CPelorandView()
{
    m_playTimer.Stop();
    m_meterTimer.Stop();
    if (m_form) m_form->Destroy();
}

// The handlers form a chain behind the view: an event its own table leaves
// unhandled is offered to each in turn, before the document manager's own.
void CPelorandView::AddCommandHandler(std::unique_ptr<wxEvtHandler> handler)
{
    wxEvtHandler* last = this;
    while (last->GetNextHandler()) last = last->GetNextHandler();
    last->SetNextHandler(handler.get());
    handler->SetPreviousHandler(last);
    m_commandHandlers.push_back(std::move(handler));
}

CPelorandDoc* CPelorandView::GetDocument() const
{
    return dynamic_cast<CPelorandDoc*>(wxView::GetDocument());
}

CMainFrame* CPelorandView::GetMainFrame() const { return dynamic_cast<CMainFrame*>(GetFrame()); }

bool CPelorandView::OnCreate(wxDocument*, long)
{
    auto* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow());
    if (!frame) return false;
    SetFrame(frame);
    CreateForm(frame);
    return m_form != nullptr;
}

// Builds form 101 and binds its controls to the members.
void CPelorandView::CreateForm(wxWindow* parent)
{
    const DialogTemplate* form = FindDialogTemplate(IDD_PELORAND_FORM);
    if (!form) return;
    m_form = new CSoundForm(parent, this);
    m_formSize = m_form->ConvertDialogToPixels(wxSize(form->cx, form->cy));
    std::vector<wxWindow*> controls;
    std::size_t slider = 0;
    for (const ControlTemplate& control : form->controls) {
        if (control.id == IDC_SLIDER_POSITION) slider = controls.size();
        if (control.kind == ControlKind::LevelMeter) {
            const wxRect r = DialogUnitsToPixels(m_form, control.x, control.y, control.cx, control.cy);
            const bool playback = control.id == IDC_PROGRESS_OUT_PEAK;
            controls.push_back(new CLevelMeter(m_form, control.id, r.GetPosition(), r.GetSize(),
                                               playback ? kPlaybackLevelName : kRecordingLevelName));
            continue;
        }
        controls.push_back(CreateTemplateControl(m_form, control));
    }
    FitFormToScreen(parent, controls, slider);
    m_form->SetClientSize(m_formSize);

    m_sliderOutVolume = FindControl<wxSlider>(m_form, IDC_SLIDER_OUT_VOLUME);
    m_sliderInVolume = FindControl<wxSlider>(m_form, IDC_SLIDER_IN_VOLUME);
    m_lineRight = FindControl<wxStaticLine>(m_form, IDC_LINE_RIGHT);
    m_lineLeft = FindControl<wxStaticLine>(m_form, IDC_LINE_LEFT);
    m_staticOutName = FindControl<wxStaticText>(m_form, IDC_STATIC_OUT_NAME);
    m_staticInName = FindControl<wxStaticText>(m_form, IDC_STATIC_IN_NAME);
    m_progressOutPeak = FindControl<CLevelMeter>(m_form, IDC_PROGRESS_OUT_PEAK);
    m_progressInPeak = FindControl<CLevelMeter>(m_form, IDC_PROGRESS_IN_PEAK);
    m_sliderPosition = FindControl<wxSlider>(m_form, IDC_SLIDER_POSITION);
    SetAccessibleText(m_sliderOutVolume, kPlaybackVolumeName, kVolumeUnit);
    SetAccessibleText(m_sliderInVolume, kRecordingVolumeName, kVolumeUnit);
    SetAccessibleName(m_sliderPosition, kPositionSliderName);
    if (m_sliderPosition) SpeakPositionOf(*m_sliderPosition);

    // The waveform fills the free area above the slider, after the form's
    // own controls in the tab order.
    if (m_sliderPosition) {
        const wxRect slider = m_sliderPosition->GetRect();
        const int gap = m_form->ConvertDialogToPixels(wxSize(0, 4)).y;
        const wxRect area(slider.x, gap, slider.width, std::max(1, slider.y - 2 * gap));
        m_waveform = new CWaveformView(m_form, IDC_WAVEFORM, area, *this);
    }
    // Tab follows the screen: the waveform, the slider below it, then the
    // recording column and the playback column.
    std::vector<wxWindow*> order;
    for (wxWindow* control : {static_cast<wxWindow*>(m_waveform), static_cast<wxWindow*>(m_sliderPosition),
                              static_cast<wxWindow*>(m_sliderInVolume), static_cast<wxWindow*>(m_sliderOutVolume)})
        if (control) order.push_back(control);
    wxWindow* first = m_form->GetChildren().GetFirst()->GetData();
    if (!order.empty() && order.front() != first) order.front()->MoveBeforeInTabOrder(first);
    for (std::size_t i = 1; i < order.size(); ++i) order[i]->MoveAfterInTabOrder(order[i - 1]);
}

// Never wider than the screen's work area leaves for the frame's client area.
void CPelorandView::FitFormToScreen(wxWindow* frame, const std::vector<wxWindow*>& controls, std::size_t slider)
{
    const int display = wxDisplay::GetFromWindow(frame);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0 : static_cast<unsigned>(display)).GetClientArea();
    const int room = area.width - (frame->GetSize().x - frame->GetClientSize().x);
    std::vector<FormSpan> spans;
    for (wxWindow* control : controls)
        spans.push_back(control ? FormSpan{control->GetPosition().x, control->GetSize().x} : FormSpan{0, 0});
    const int width = FitFormWidth(spans, m_formSize.x, room, slider);
    if (width == m_formSize.x) return;
    m_formSize.x = width;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (!controls[i]) continue;
        const wxRect r = controls[i]->GetRect();
        controls[i]->SetSize(spans[i].x, r.y, spans[i].width, r.height);
    }
}

void CPelorandView::OnInitialUpdate()
{
    OnUpdate(nullptr, nullptr);

    CMainFrame* frame = GetMainFrame();
    const DialogTemplate* form = FindDialogTemplate(IDD_PELORAND_FORM);
    if (frame && m_form && form) {
        frame->Layout();
        frame->ResizeToFit(m_formSize);
        frame->Layout();
    }

    if (m_sliderPosition) m_sliderPosition->Enable(m_bCanPlay);

    // The etched lines run over the view's whole height.
    if (m_form) {
        const int height = m_form->GetClientSize().y;
        for (wxStaticLine* line : {m_lineLeft, m_lineRight}) {
            if (!line) continue;
            line->SetSize(line->GetPosition().x, 0, line->GetSize().x, height);
            line->Raise();
            line->Show();
        }
    }

    if (m_bCanPlay) {
        SoundDevice::CloseAll();
        m_nDeviceID = 0;
        ReloadSoundLength(true);
    } else if (m_sliderPosition) {
        m_sliderPosition->Disable();
    }

    SetupLevelControls();
}

void CPelorandView::OnUpdate(wxView*, wxObject* hintObject)
{
    const int hint = GetHintValue(hintObject);
    switch (hint) {
    case 0:
    case HINT_SOUND_CHANGED:
        if (!m_bCanPlay) return;
        SoundDevice::CloseAll();
        m_nDeviceID = 0;
        ReloadSoundLength(false);
        break;
    case HINT_RELEASE_SOUND:
        SoundDevice::CloseAll();
        m_nDeviceID = 0;
        if (m_bCanPlay) SpanPositionSlider(true);
        break;
    default:
        break;
    }
}

void CPelorandView::ApplySoundLength(std::uint32_t length, bool rewind)
{
    m_nLength = length;
    if (!m_bCanPlay || !m_sliderPosition) return;
    m_sliderPosition->Enable(m_nLength != 0);
    SpanPositionSlider(rewind);
}

void CPelorandView::ReloadSoundLength(bool rewind)
{
    const CPelorandDoc* doc = GetDocument();
    const std::string path = doc ? doc->GetWorkPath() : std::string();
    ApplySoundLength(GetSoundLength(path), rewind);
    // While recording the waveform draws from the device; the file is the
    // sound before the recording. A sound with no history is a new one: whole.
    if (m_waveform && !(doc && doc->IsRecording())) {
        m_waveform->ShowSound(path, !(doc && (doc->CanUndo() || doc->CanRedo())));
        m_waveform->SyncPosition();
    }
}

void CPelorandView::SpanPositionSlider(bool rewind)
{
    if (!m_sliderPosition) return;
    m_sliderPosition->SetRange(0, static_cast<int>(m_nLength));
    if (rewind) m_sliderPosition->SetValue(0);
    m_sliderPosition->Refresh();   // GTK may otherwise leave the thumb drawn where it was
}

int CPelorandView::GetSliderPosition() const { return m_sliderPosition ? m_sliderPosition->GetValue() : 0; }

void CPelorandView::OnDestroy()
{
    if (!SoundDevice::Recorder().IsRecording()) {
        SoundDevice::CloseAll();
        KillPlayTimer();
    }
    KillMeterTimer();
}

bool CPelorandView::OnClose(bool)
{
    OnDestroy();
    return true;
}

void CPelorandView::OnChangeFilename()
{
    CMainFrame* frame = GetMainFrame();
    CPelorandDoc* doc = GetDocument();
    if (frame && doc) frame->UpdateTitle(doc->GetTitle());
}

unsigned long CPelorandView::SendMci(std::string_view command, std::string& reply,
                                     IMciNotifyReceiver* notify)
{
    return SoundDevice::Send(command, reply, notify);
}

bool CPelorandView::ProbeCanPlay()
{
    const SoundDevice& snd = SoundDevice::Player();
    if (snd.OpenWithoutFile() != 0) return false;
    const bool canPlay = snd.Can("play");
    snd.Close();
    return canPlay;
}

std::uint32_t CPelorandView::GetSoundLength(const std::string& path)
{
    if (!m_bCanPlay || path.empty()) return 0;
    const SoundDevice& sndlen = SoundDevice::Measure();
    if (sndlen.Open(path).error != 0) return 0;
    sndlen.UseMilliseconds();
    const std::uint32_t length = sndlen.Length().value_or(0);
    sndlen.Close();
    return length;
}

void CPelorandView::PumpMessages()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoopBase> temporary;
    std::unique_ptr<wxEventLoopActivator> activation;
    if (!loop) {
        temporary.reset(new wxEventLoop);
        activation = std::make_unique<wxEventLoopActivator>(temporary.get());
        loop = temporary.get();
    }
    while (loop->Pending()) {
        if (!loop->Dispatch()) {
            // The loop is asked to end: let it end once this command returns.
            // Without a running main loop (a command sent from outside any
            // loop, as tests do) there is nothing to end.
            if (wxTheApp && wxTheApp->GetMainLoop()) loop->ScheduleExit();
            break;
        }
    }
    // Events queued by wx itself (notices from the sound thread, calls
    // after) wait outside the toolkit's queue.
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    while (loop->ProcessIdle()) {
    }
}

// While both timers run they are started back to back: both come due in
// the same loop pass, and each is set again from that pass's time, so they
// stay together and the window wakes, runs its idle pass and draws once for
// both ticks instead of twice. The timer already running is started again
// for this: a meter reading put off by it is taken now (the meters only
// start anew with a new or opened document, whose poll then ends itself).
void CPelorandView::StartPlayTimer()
{
    if (m_nMeterTimer != 0) UpdatePeakMeters();
    m_playTimer.Start(kTimerPeriodMs);
    m_nPlayTimer = kPlayTimerId;
    if (m_nMeterTimer != 0) m_meterTimer.Start(kTimerPeriodMs);
}

void CPelorandView::KillPlayTimer()
{
    if (m_nPlayTimer == 0) return;
    m_playTimer.Stop();
    m_nPlayTimer = 0;
    if (m_form && m_waveform) m_waveform->EndFollowTicks();   // the form goes before the view at exit
}

void CPelorandView::StartMeterTimer()
{
    if (m_nPlayTimer != 0) m_playTimer.Start(kTimerPeriodMs);
    m_meterTimer.Start(kTimerPeriodMs);
    m_nMeterTimer = kMeterTimerId;
}

void CPelorandView::KillMeterTimer()
{
    if (m_nMeterTimer == 0) return;
    m_meterTimer.Stop();
    m_nMeterTimer = 0;
}

wxString CPelorandView::GetPaneText(int paneId) const
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetPaneText(paneId) : wxString();
}

void CPelorandView::SetPaneText(int paneId, const wxString& text)
{
    if (CMainFrame* frame = GetMainFrame()) frame->SetPaneText(paneId, text);
}

void CPelorandView::OnMciNotify(unsigned flags, unsigned deviceId)
{
    auto* event = new wxThreadEvent(EVT_MCI_NOTIFY);
    event->SetInt(static_cast<int>(flags));
    event->SetExtraLong(static_cast<long>(deviceId));
    wxQueueEvent(this, event);
}

void CPelorandView::OnMixerControlChanged(std::uint32_t controlId)
{
    auto* event = new wxThreadEvent(EVT_MIXER_CONTROL_CHANGE);
    event->SetExtraLong(static_cast<long>(controlId));
    wxQueueEvent(this, event);
}

wxPrintout* CPelorandView::OnCreatePrintout() { return new CSoundPrintout(GetPrintedSound()); }

PrintedSound CPelorandView::GetPrintedSound() const
{
    PrintedSound sound;
    if (CPelorandDoc* doc = GetDocument()) {
        sound.name = doc->GetTitle();
        sound.path = doc->GetWorkPath();
        sound.coding = GetFormatPaneText(doc->GetFormat());
    }
    if (m_waveform && m_waveform->HasSelection()) sound.range = m_waveform->GetSelection();
    return sound;
}

void CPelorandView::OnFilePrint(wxCommandEvent&)
{
    wxPrinter printer;
    std::unique_ptr<wxPrintout> printout(OnCreatePrintout());
    printer.Print(GetFrame(), printout.get(), true);
}

void CPelorandView::OnFilePrintDirect(wxCommandEvent&)
{
    wxPrinter printer;
    std::unique_ptr<wxPrintout> printout(OnCreatePrintout());
    printer.Print(GetFrame(), printout.get(), false);
}

void CPelorandView::OnFilePrintPreview(wxCommandEvent&)
{
    auto* preview = new wxPrintPreview(OnCreatePrintout(), OnCreatePrintout());
    if (!preview->IsOk()) {
        delete preview;
        return;
    }
    auto* frame = new wxPreviewFrame(preview, GetFrame(), GetFrame()->GetLabel());
    frame->Initialize();
    frame->Show();
}
