#pragma once
// Runs the real application object in the test process under the private
// display: starts it as the program would, posts commands by id, reads
// enabled states through update-UI events and pane texts, answers its
// dialogs through the prompt seam, and waits on conditions with a bound.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/string.h>

#include "document/UserPrompts.h"

class CMainFrame;
class CPelorandApp;
class CPelorandDoc;
class CPelorandView;
class wxSlider;

namespace gui {

// Answers the program's dialogs from scripts and records what was asked.
// A question without a scripted answer fails the test (and is cancelled);
// a box with only an OK button is answered OK.
class ScriptedPrompts final : public IUserPrompts {
public:
    struct Message {
        wxString text;
        long style;
    };
    std::vector<Message> messages;
    std::deque<int> messageAnswers;                 // wxYES, wxNO, wxCANCEL, wxOK
    // Questions with a check box are messages too (their answer comes from
    // messageAnswers); the check box is left as this says, else as it was.
    std::deque<bool> checkAnswers;
    std::vector<wxString> checkLabels;
    std::vector<FileDialogRequest> fileRequests;
    std::deque<std::optional<wxString>> fileAnswers;  // a path, or nullopt: cancelled
    std::vector<wxString> dialogTitles;
    // Runs instead of a modal dialog; returns its end code. Unset: wxID_CANCEL.
    std::function<int(wxDialog&)> onModal;
    // Everything asked, in order: "message", "file", "dialog".
    std::vector<std::string> order;

    void Clear();

    int ShowMessage(const wxString& text, long style) override;
    int AskWithCheckBox(const wxString& text, const wxString& checkLabel, bool& checked) override;
    bool ChooseFile(FileDialogRequest& request) override;
    int RunModal(wxDialog& dialog) override;
};

// What an update handler said about a command.
struct CommandState {
    bool handled = false;
    bool enabled = true;
    bool checked = false;
    std::optional<wxString> text;
};

class AppSession {
public:
    // The session of this test process.
    static AppSession& Get();

    // Starts the application with the command-line arguments `args`
    // (without the program name); false when start-up ended the program.
    bool Start(const std::vector<std::string>& args = {});
    // Ends it without questions, discarding unsaved edits.
    void Stop();
    bool IsRunning() const;

    CPelorandApp& App() const;
    CMainFrame* Frame() const;
    CPelorandDoc* Doc() const;
    CPelorandView* View() const;

    // Sends a command as a menu click does and lets the program settle.
    void Command(int id);
    // Queues a command; it runs at the next pump (use inside nested loops).
    void QueueCommand(int id);
    CommandState State(int id) const;
    bool IsEnabled(int id) const { return State(id).enabled; }
    // The text of a status pane after its update handler ran.
    wxString PaneText(int paneId) const;

    // Dispatches what is pending, then idle processing.
    void Pump();
    // Pumps until `condition` holds or `limit` passes; true when it held.
    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));

    ScriptedPrompts prompts;

private:
    AppSession() = default;
};

// The test process's private folders (made by the test main).
std::filesystem::path TestFolder();
// A fresh empty folder under TestFolder().
std::filesystem::path MakeFolder(const std::string& name);
// The temporary folder the program makes its working copies in.
std::filesystem::path TempFolder();

// A wave file with `seconds` of a tone: PCM mono 8000 Hz 16 bit unless
// another tag/rate/channel count is given.
std::filesystem::path WriteToneWave(const std::filesystem::path& path, double seconds,
                                    int tag = 1, int rate = 8000, int channels = 1);
// An A-law wave of `seconds` of silence, sparse: only its header is on the disk.
std::filesystem::path WriteLongAlawWave(const std::filesystem::path& path, std::uint64_t seconds);
std::string ReadBytes(const std::filesystem::path& path);

// The program's profile file in the test's private configuration folder.
std::filesystem::path ProfileFile();
// Removes it, so that the next start finds no stored settings.
void RemoveProfile();

// Moves `slider`'s thumb to `position` as the user's drag does.
void DragSlider(wxSlider& slider, int position);

// A test with the application started on a new document, nothing asked
// yet, and an empty folder for its files; the application ends with it.
class AppTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CPelorandDoc& Doc();
    CPelorandView& View();
    // Opens `path` as File > Open does, answering its dialog.
    void OpenThroughDialog(const std::filesystem::path& path);

    AppSession& session = AppSession::Get();
    std::filesystem::path folder;
};

}  // namespace gui
