// The main of every window test: private folders for the profile, the user's
// data and the working copies, then the application object under wx, then
// the tests. Listing the tests needs no display.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <wx/app.h>
#include <wx/log.h>

#include "app/PelorandApp.h"
#include "tests/gui/GuiHarness.h"

namespace {

std::filesystem::path g_testFolder;

void MakePrivateFolders()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pel-gui-test.XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    g_testFolder = pattern;
    for (const char* sub : {"config", "data", "tmp", "home"})
        std::filesystem::create_directories(g_testFolder / sub);
    setenv("XDG_CONFIG_HOME", (g_testFolder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_testFolder / "data").c_str(), 1);
    setenv("TMPDIR", (g_testFolder / "tmp").c_str(), 1);
    // A test program that sets PEL_TEST_GTK_FONT before main (from a static
    // initialiser) runs under that desktop font, as a user's settings give it.
    if (const char* font = std::getenv("PEL_TEST_GTK_FONT"); font && *font) {
        std::filesystem::create_directories(g_testFolder / "config" / "gtk-3.0");
        std::ofstream(g_testFolder / "config" / "gtk-3.0" / "settings.ini")
            << "[Settings]\ngtk-font-name=" << font << "\n";
    }
}

bool OnlyListing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) return true;
    return false;
}

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE() << "wx assertion " << cond.utf8_str() << " in " << func.utf8_str() << " ("
                  << file.utf8_str() << ":" << line << "): " << msg.utf8_str();
}

}  // namespace

namespace gui {
std::filesystem::path TestFolder() { return g_testFolder; }
}  // namespace gui

int main(int argc, char** argv)
{
    const bool onlyListing = OnlyListing(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (onlyListing) return RUN_ALL_TESTS();

    MakePrivateFolders();
    auto* app = new CPelorandApp;
    wxApp::SetInstance(app);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv)) {
        // Said, so that a run's log tells a lost display from a failed test.
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "the toolkit did not start on display '%s'\n", display ? display : "");
        return 1;
    }
    app->OnInitGui();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(FailOnAssert);

    const int result = RUN_ALL_TESTS();

    gui::AppSession::Get().Stop();
    wxEntryCleanup();
    std::error_code ec;
    std::filesystem::remove_all(g_testFolder, ec);
    return result;
}
