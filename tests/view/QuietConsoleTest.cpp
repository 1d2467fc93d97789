// Normal use of the window writes no toolkit warnings to standard error
// (a layout fault once printed hundreds of "Drawing a gadget with negative
// dimensions" lines while documents were opened and sounds played).
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/view/PlaybackFixture.h"

using namespace playback_test;

namespace {

// Keeps what the process writes to standard error from construction to Take().
class StderrCapture {
public:
    explicit StderrCapture(const fs::path& file) : m_file(file)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        std::FILE* into = std::fopen(file.c_str(), "w");
        ::dup2(::fileno(into), STDERR_FILENO);
        std::fclose(into);
    }
    ~StderrCapture() { Take(); }
    std::string Take()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
        std::ifstream in(m_file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    fs::path m_file;
    int m_saved = -1;
};

// The lines of `text` that the toolkit and its libraries print for faults.
std::string ToolkitWarnings(const std::string& text)
{
    std::istringstream lines(text);
    std::string found;
    for (std::string line; std::getline(lines, line);)
        for (const char* mark : {"-WARNING", "-CRITICAL", "Gtk-", "GLib-", "ixman"})
            if (line.find(mark) != std::string::npos) {
                found += line + "\n";
                break;
            }
    return found;
}

}  // namespace

TEST_F(PlaybackFixture, NormalUsePrintsNoToolkitWarnings)
{
    StderrCapture capture(gui::TestFolder() / "stderr.txt");
    StartWith(2000);
    const fs::path other = WriteTone(folder / "other take.wav", 1500);

    PlayPast(300);
    session.Command(ID_SOUND_PAUSE);
    session.Command(ID_SOUND_STOP);
    Drag(1200);
    session.Command(ID_SOUND_REWIND);
    session.Command(ID_FILE_NEW);
    session.prompts.fileAnswers.push_back(wxString::FromUTF8(other.string()));
    session.Command(ID_FILE_OPEN);
    session.Command(ID_SETTINGS_AUTO_REWIND);
    session.Command(ID_SOUND_PLAY);
    WaitUntilClosed();
    session.Command(ID_SETTINGS_AUTO_REWIND);
    for (int bar : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR})
        session.Command(bar);
    session.WaitFor([] { return false; }, std::chrono::milliseconds(300));

    EXPECT_EQ(ToolkitWarnings(capture.Take()), "");
}
