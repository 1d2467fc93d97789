// Pictures of the main window for people to look at (not compared with
// anything): a new document, a sound open, whole and zoomed in, a three-hour
// sound. Saved under <build>/screenshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <wx/gdicmn.h>

#include "app/AboutDlg.h"
#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "res/Resource.h"
#include "app/PelorandApp.h"
#include "tests/gui/GuiHarness.h"
#include "tests/gui/ViewTestAccess.h"
#include "view/PelorandView.h"

namespace fs = std::filesystem;
using gui::AppSession;

namespace {

bool HaveImport() { return std::system("command -v import >/dev/null 2>&1") == 0; }

// Captures `window` (the main window unless given).
void Capture(const std::string& name, wxWindow* window = nullptr)
{
    auto& session = AppSession::Get();
    // Other tests' windows share the display at its top left corner: this
    // one goes to the bottom right, where nothing else is.
    wxWindow* frame = window ? window : session.Frame();
    const wxSize screen = wxGetDisplaySize();
    const wxPoint corner(screen.x - frame->GetSize().x, screen.y - frame->GetSize().y);
    frame->Move(corner);
    frame->Raise();
    session.WaitFor([&] { return frame->GetScreenPosition() == corner; }, std::chrono::seconds(2));
    // Let the window paint everything, the toolbar's idle update included.
    session.WaitFor([] { return false; }, std::chrono::milliseconds(500));
    const wxRect r = frame->GetScreenRect();
    const fs::path folder = fs::path(PEL_BUILD_DIR) / "screenshots";
    fs::create_directories(folder);
    const fs::path file = folder / (name + ".png");
    fs::remove(file);
    const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                                std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                                std::to_string(r.y) + " +repage '" + file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_GT(fs::file_size(file), 1000u);
}

}  // namespace

TEST(ScreenshotTest, MainWindow)
{
    if (!HaveImport()) GTEST_SKIP() << "no screenshot tool";
    auto& session = AppSession::Get();
    ASSERT_TRUE(session.Start());
    Capture("main-window-new-document");

    const fs::path wave = gui::WriteToneWave(gui::MakeFolder("files") / "voice.wav", 3.0);
    session.prompts.fileAnswers.push_back(wxString::FromUTF8(wave.string()));
    session.Command(ID_FILE_OPEN);
    ASSERT_EQ(session.Doc()->GetPathName(), wave.string());
    Capture("main-window-sound-open");
    CWaveformView* waveform = session.View()->GetWaveform();
    ASSERT_NE(waveform, nullptr);
    for (int i = 0; i < 5; ++i) waveform->ZoomAt(2, waveform->XOf(1000));
    Capture("main-window-sound-zoomed");

    // A three-hour sound near its end: both time panes show their whole text.
    const fs::path hours = gui::WriteLongAlawWave(gui::MakeFolder("long") / "hours.wav", 3 * 3600);
    ASSERT_NE(session.App().OpenDocumentFile(hours.string()), nullptr);
    session.Pump();
    gui::DragSlider(*ViewTestAccess::PositionSlider(*session.View()), 3 * 3600 * 1000 - 100);
    Capture("main-window-three-hour-sound");

    {
        CAboutDlg about(session.Frame());   // gone before its parent is
        about.Show();
        Capture("about-box", &about);
    }
    session.Stop();
}
