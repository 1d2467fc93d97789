// The window program from start to end with its own main loop: it starts,
// shows its window with the file named on the command line, closes when
// asked, and hands back its exit code.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <wx/app.h>

#include "app/GuiEntry.h"
#include "app/PelorandApp.h"
#include "document/PelorandDoc.h"
#include "tests/gui/GuiHarness.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_sawWindow{false};
std::atomic<bool> g_done{false};

// Runs on the UI thread until the window is there, then closes it.
void CloseWhenShown()
{
    CMainFrame* frame = wxGetApp().GetMainFrame();
    if (frame && frame->IsShownOnScreen()) {
        g_sawWindow = wxGetApp().GetDocument() && !wxGetApp().GetDocument()->GetPathName().empty();
        frame->Close();
        return;
    }
    wxTheApp->CallAfter([] { CloseWhenShown(); });
}

}  // namespace

namespace gui {
std::filesystem::path TestFolder() { return fs::temp_directory_path(); }
}  // namespace gui

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folderPattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pel-run-gui.XXXXXX";
    if (!mkdtemp(folderPattern.data())) return 1;
    const fs::path folder = folderPattern;
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    const fs::path wave = gui::WriteToneWave(folder / "start.wav", 0.5);

    // The first event the main loop sees starts the watch for the window.
    std::thread starter([] {
        for (int i = 0; i < 1000 && !g_done; ++i) {
            if (wxTheApp) {
                wxTheApp->CallAfter([] { CloseWhenShown(); });
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    CPelorandCommandLineInfo info;
    const char* args[] = {argv[0], wave.c_str()};
    info.ParseCommandLine(2, args);
    const int code = RunGuiApplication(argc, argv, info);
    g_done = true;
    starter.join();
    fs::remove_all(folder);

    if (!g_sawWindow) {
        std::fprintf(stderr, "the window with the file never showed\n");
        return 1;
    }
    if (code != 0) {
        std::fprintf(stderr, "exit code %d, expected 0\n", code);
        return 1;
    }
    return 0;
}
