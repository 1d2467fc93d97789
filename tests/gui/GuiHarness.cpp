/*
 * Runs the real application inside the test process. AppSession starts and stops it, sends menu
 * commands to its main frame and runs the event loop in short bursts, so that pending work is done
 * before a test looks at the result. ScriptedPrompts stands in for message boxes and dialogs: it
 * records requests and takes answers from queues filled beforehand, and an unplanned question or
 * file dialog fails the test. Helpers write sound files under the test folder, and AppTest gives
 * each test a clean folder and a freshly started application.
 */
#include "tests/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/slider.h>

#include "app/PelorandApp.h"
#include "core/WaveIo.h"
#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "res/Resource.h"
#include "view/PelorandView.h"

namespace gui {

void ScriptedPrompts::Clear()
{
    messages.clear();
    messageAnswers.clear();
    checkAnswers.clear();
    checkLabels.clear();
    fileRequests.clear();
    fileAnswers.clear();
    dialogTitles.clear();
    // The handler may refer to locals of the test that set it, so it must not stay behind for the
    // next one.
    onModal = nullptr;
    order.clear();
}

int ScriptedPrompts::ShowMessage(const wxString& text, long style)
{
    messages.push_back({text, style});
    order.emplace_back("message");
    // A queued answer is used up by any message, even a plain notice with just an OK button, so a
    // test that queues answers must count those as well.
    if (!messageAnswers.empty()) {
        const int answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }
    if ((style & (wxYES_NO | wxCANCEL)) == 0) return wxOK;
    // ADD_FAILURE does not end the test, so the application still needs an answer, and cancelling
    // is it.
    ADD_FAILURE() << "unexpected question: " << text.utf8_str();
    return wxCANCEL;
}

// Without a queued check answer the caller's preset stays. The question itself goes through
// ShowMessage and so also needs an entry in messageAnswers.
int ScriptedPrompts::AskWithCheckBox(const wxString& text, const wxString& checkLabel, bool& checked)
{
    checkLabels.push_back(checkLabel);
    if (!checkAnswers.empty()) {
        checked = checkAnswers.front();
        checkAnswers.pop_front();
    }
    return ShowMessage(text, wxYES_NO | wxICON_QUESTION);
}

bool ScriptedPrompts::ChooseFile(FileDialogRequest& request)
{
    // Copied before the path is filled in, so tests see what the application proposed and not the
    // answer.
    fileRequests.push_back(request);
    order.emplace_back("file");
    if (fileAnswers.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << request.title.utf8_str();
        return false;
    }
    const std::optional<wxString> answer = fileAnswers.front();
    fileAnswers.pop_front();
    // A queued nullopt plays the user cancelling, which is no failure, unlike an empty queue.
    if (!answer) return false;
    request.path = *answer;
    return true;
}

int ScriptedPrompts::RunModal(wxDialog& dialog)
{
    dialogTitles.push_back(dialog.GetTitle());
    order.emplace_back("dialog");
    // The handler can work the dialog's controls and returns its result. Without a handler the
    // dialog counts as cancelled, and the test does not fail for it.
    return onModal ? onModal(dialog) : wxID_CANCEL;
}

AppSession& AppSession::Get()
{
    static AppSession session;
    return session;
}

CPelorandApp& AppSession::App() const { return wxGetApp(); }

CMainFrame* AppSession::Frame() const { return App().GetMainFrame(); }

CPelorandDoc* AppSession::Doc() const { return App().GetDocument(); }

CPelorandView* AppSession::View() const { return App().GetView(); }

bool AppSession::IsRunning() const { return Frame() != nullptr; }

bool AppSession::Start(const std::vector<std::string>& args)
{
    if (IsRunning()) Stop();
    // The first entry is the program name. The others point into args, which stays alive through
    // the parse.
    std::vector<const char*> argv{"pelorand"};
    for (const auto& arg : args) argv.push_back(arg.c_str());
    CPelorandCommandLineInfo info;
    info.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    App().m_cmdInfo = info;
    // Installed before InitInstance so that messages shown during startup already reach the
    // script.
    SetPrompts(&prompts);
    const bool started = App().InitInstance();
    // The wait lets the window appear; the return value reports InitInstance alone.
    if (started) WaitFor([this] { return Frame() && Frame()->IsShownOnScreen(); });
    Pump();
    return started;
}

void AppSession::Stop()
{
    // Ends recording and clears the modified mark first, so that closing finds no unsaved changes
    // to ask about.
    if (CPelorandDoc* doc = Doc()) {
        doc->SetRecording(false);
        doc->Modify(false);
    }
    // Forced, so a close handler cannot veto it. wxWidgets deletes top-level windows later, from
    // the event loop, hence the pump here and the wait below.
    if (CMainFrame* frame = Frame()) frame->Close(true);
    Pump();
    App().ExitInstance();
    WaitFor([] { return wxTopLevelWindows.IsEmpty(); }, std::chrono::seconds(5));
}

// The handler runs to its end inside this call, including dialogs it shows, so prompt answers must
// be queued beforehand.
void AppSession::Command(int id)
{
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    Pump();
}

// Only posts the command; it runs when a loop next handles pending events, as in Pump or WaitFor.
// wxQueueEvent takes ownership of the event, so it is not deleted here.
void AppSession::QueueCommand(int id)
{
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    auto* event = new wxCommandEvent(wxEVT_MENU, id);
    event->SetEventObject(frame);
    wxQueueEvent(frame, event);
}

// Asks the update handlers directly, as the toolkit does for menus. Properties that no handler set
// keep the defaults of CommandState.
CommandState AppSession::State(int id) const
{
    CommandState state;
    CMainFrame* frame = Frame();
    if (!frame) return state;
    wxUpdateUIEvent event(id);
    event.SetEventObject(frame);
    state.handled = frame->ProcessWindowEvent(event);
    if (event.GetSetEnabled()) state.enabled = event.GetEnabled();
    if (event.GetSetChecked()) state.checked = event.GetChecked();
    if (event.GetSetText()) state.text = event.GetText();
    return state;
}

wxString AppSession::PaneText(int paneId) const
{
    CMainFrame* frame = Frame();
    if (!frame) return {};
    // Refreshed here so that the text is current without waiting for the event loop.
    frame->UpdateStatusPanes();
    return frame->GetPaneText(paneId);
}

namespace {

// The event loop that runs, or one of our own made active while in scope.
class RunningLoop {
public:
    RunningLoop() : m_loop(wxEventLoopBase::GetActive())
    {
        // Inside a running loop, such as a dialog handler's, that loop is used, and nothing is
        // activated or restored.
        if (m_loop) return;
        m_own = std::make_unique<wxEventLoop>();
        m_activation = std::make_unique<wxEventLoopActivator>(m_own.get());
        m_loop = m_own.get();
    }
    // What is pending, then idle processing.
    void RunPending()
    {
        while (m_loop->Pending()) m_loop->Dispatch();
        // Handles events posted with wxQueueEvent, such as those from QueueCommand.
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        m_loop->ProcessIdle();
    }
    // Waits for the next event, at most `ms`.
    void WaitForEvent(unsigned long ms) { m_loop->DispatchTimeout(ms); }

private:
    wxEventLoopBase* m_loop;
    std::unique_ptr<wxEventLoopBase> m_own;
    // Declared after m_own so that it is destroyed first: the loop is deactivated before it is
    // deleted.
    std::unique_ptr<wxEventLoopActivator> m_activation;
};

}  // namespace

void AppSession::Pump()
{
    RunningLoop loop;
    // Idle handlers can post new events that take another round. The fixed count keeps this
    // finite; longer chains of work need WaitFor.
    for (int round = 0; round < 3; ++round) loop.RunPending();
}

bool AppSession::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    RunningLoop loop;
    for (;;) {
        // Pending work and the condition come before the deadline check, so even a limit of zero
        // tests the condition once.
        loop.RunPending();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The short timeout means a condition that changes without an event is still noticed.
        loop.WaitForEvent(10);
    }
}

std::filesystem::path MakeFolder(const std::string& name)
{
    const auto folder = TestFolder() / name;
    // Clears what an earlier test left under the same name.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path TempFolder() { return TestFolder() / "tmp"; }

namespace {

// Low byte first whatever the host's order, as RIFF files need: 0x1234 is stored as 34 12.
void Put16(std::string& out, std::uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

std::filesystem::path WriteLongAlawWave(const std::filesystem::path& path, std::uint64_t seconds)
{
    // One byte per sample at 8000 a second, so an hour is 28,800,000 bytes.
    const std::uint64_t size = seconds * 8000;
    const auto header = waveio::MakeHeader(6, size);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(::write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
    // Extends the file with zero bytes without writing them, which keeps very long recordings
    // quick to make.
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(header.size() + size)), 0);
    ::close(fd);
    return path;
}

// Only tag 1 gets the 440 Hz tone, in 16-bit samples; other tags get 8-bit silence of the same
// length.
std::filesystem::path WriteToneWave(const std::filesystem::path& path, double seconds, int tag, int rate,
                                    int channels)
{
    const int bits = tag == 1 ? 16 : 8;
    const int blockAlign = channels * bits / 8;
    // A partial frame is dropped: 0.5 s at 11025 Hz gives 5512 frames.
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i) {
        // The factor 0.3 keeps the peak near 9830, well inside 16 bits.
        const double value = std::sin(2.0 * M_PI * 440.0 * i / rate) * 0.3;
        for (int c = 0; c < channels; ++c) {
            if (tag == 1)
                Put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767)));
            else
                data += static_cast<char>(tag == 6 ? 0xD5 : 0xFF);   // the laws' silence
        }
    }
    std::string file = "RIFF";
    std::string body = "WAVE";
    body += "fmt ";
    // 16 bytes of format fields plus the 2-byte extension size, written as 0 below.
    Put32(body, 18);
    Put16(body, static_cast<std::uint16_t>(tag));
    Put16(body, static_cast<std::uint16_t>(channels));
    Put32(body, static_cast<std::uint32_t>(rate));
    Put32(body, static_cast<std::uint32_t>(rate * blockAlign));
    Put16(body, static_cast<std::uint16_t>(blockAlign));
    Put16(body, static_cast<std::uint16_t>(bits));
    Put16(body, 0);
    body += "fact";
    Put32(body, 4);
    Put32(body, frames);
    body += "data";
    Put32(body, static_cast<std::uint32_t>(data.size()));
    body += data;
    // RIFF chunks are padded to even length. The pad byte is left out of the data size but counted
    // in the RIFF size: 5 data bytes are stored as 6.
    if (data.size() % 2) body += '\0';
    // The RIFF size counts from the WAVE tag on, which is why the body is built separately.
    Put32(file, static_cast<std::uint32_t>(body.size()));
    file += body;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
    return path;
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, just like an empty file.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path ProfileFile() { return TestFolder() / "config" / "Orvessa" / "Pelorand.conf"; }

// A profile that does not exist is no error.
void RemoveProfile() { std::filesystem::remove(ProfileFile()); }

void DragSlider(wxSlider& slider, int position)
{
    // SetValue sends no event, so the scroll event that a real drag would cause is sent by hand,
    // with the slider already at its new position.
    slider.SetValue(position);
    const int orientation = slider.HasFlag(wxSL_VERTICAL) ? wxVERTICAL : wxHORIZONTAL;
    wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, slider.GetId(), position, orientation);
    event.SetEventObject(&slider);
    slider.ProcessWindowEvent(event);
}

void AppTest::SetUp()
{
    folder = MakeFolder("files");
    ASSERT_TRUE(session.Start());
    // Drops what startup recorded, so that a test sees its own prompts only.
    session.prompts.Clear();
}

// GoogleTest calls this even when SetUp failed; Stop copes, as it checks for a missing document
// and frame.
void AppTest::TearDown() { session.Stop(); }

CPelorandDoc& AppTest::Doc() { return *session.Doc(); }

CPelorandView& AppTest::View() { return *session.View(); }

void AppTest::OpenThroughDialog(const std::filesystem::path& path)
{
    // Queued first, because the command asks for the file before it returns.
    session.prompts.fileAnswers.push_back(wxString::FromUTF8(path.string()));
    session.Command(ID_FILE_OPEN);
}

}  // namespace gui
