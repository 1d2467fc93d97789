// File > Print and Print Preview: the page printed to PDF (as GTK prints,
// through cairo) carries the file's name, coding, length and active speech
// level, read back from the PDF, and the waveform of the whole sound or of
// the selection with its time ruler, read back from its pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <wx/print.h>

#include "core/Block.h"
#include "core/G711.h"
#include "core/SoundFiles.h"
#include "core/SpeechLevelFiles.h"
#include "res/Resource.h"
#include "tests/gui/GuiHarness.h"
#include "tests/gui/PrintedPage.h"
#include "tests/gui/ScreenCapture.h"
#include "tests/record/EditTestSupport.h"

using namespace edit_test;

namespace {

// 2 s of silence, then 2 s of a loud 500 Hz tone, as an A-law wave.
fs::path WriteQuietThenLoud(const fs::path& path)
{
    std::optional<Block> block = Block::Allocate(4 * 8000);
    EXPECT_TRUE(block);
    auto bytes = block->bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const double x = i < 16000 ? 0.0 : 24000 * std::sin(2 * std::numbers::pi * 500 * static_cast<double>(i) / 8000);
        bytes[i] = LinearToALaw(static_cast<std::int16_t>(std::lround(x)));
    }
    fs::create_directories(path.parent_path());
    EXPECT_NE(WriteWaveFile(path.string(), WAVE_FORMAT_ALAW, *block), 0);
    return path;
}

// The page's waveform: the ink (black) rows of every column inside the
// box, whose grey frame is found as the two longest grey lines of the page.
std::vector<int> ReadWave(const wxImage& page)
{
    const auto grey = [&](int x, int y) { return page.GetRed(x, y) >= 100 && page.GetRed(x, y) <= 220; };
    struct Line {
        int y, left, length;
    };
    std::vector<Line> lines;
    for (int y = 0; y < page.GetHeight(); ++y) {
        Line best{y, 0, 0};
        for (int x = 0, run = 0; x < page.GetWidth(); ++x) {
            run = grey(x, y) ? run + 1 : 0;
            if (run > best.length) best = {y, x - run + 1, run};
        }
        if (best.length > page.GetWidth() / 2) lines.push_back(best);
    }
    std::vector<int> heights;
    if (lines.size() < 2) return heights;
    // The frame's top and bottom; the centre line lies between them.
    const Line top = lines.front();
    const Line bottom = lines.back();
    for (int x = top.left + 3; x < top.left + top.length - 3; ++x) {
        int rows = 0;
        for (int y = top.y + 2; y < bottom.y - 1; ++y)
            if (page.GetRed(x, y) < 100) ++rows;
        heights.push_back(rows);
    }
    return heights;
}

class PrintTest : public gui::AppTest {
protected:
    fs::path PrintPage(const std::string& name)
    {
        const fs::path pdf = folder / name;
        std::unique_ptr<wxPrintout> printout(View().OnCreatePrintout());
        EXPECT_TRUE(gui::PrintToPdf(*printout, pdf));
        return pdf;
    }
};

TEST_F(PrintTest, PageShowsTheSoundItsFiguresAndRuler)
{
    const fs::path sound = WriteQuietThenLoud(folder / "greeting.wav");
    Open(session, sound);
    ASSERT_TRUE(session.WaitFor([&] { return View().GetWaveform()->IsSummaryReady(); }));
    SpeechLevel level;
    ASSERT_EQ(MeasureWaveFile(sound.string(), level), CONV_OK);
    ASSERT_TRUE(level.hasSpeech);

    const fs::path pdf = PrintPage("whole.pdf");
    const std::string text = gui::PdfText(pdf);
    for (const std::string& expected :
         {std::string("greeting.wav"), std::string("Coding: CCITT A-Law, 8000 Hz 8 bit mono"),
          std::string("Length: 00:04.0"),
          std::string(wxString::Format("Active speech level: %.1f dBov", level.activeLevel).utf8_str()),
          std::string("00:00.0"), std::string("00:02.0"), std::string("00:04.0")})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("Printed:"), std::string::npos);

    // The silent first half is a flat line; the tone fills the second.
    const std::vector<int> ink = ReadWave(gui::PdfPicture(pdf, 100));
    ASSERT_GT(ink.size(), 400u) << "the wave's box is wide on the page";
    const std::size_t n = ink.size();
    const int quiet = *std::max_element(ink.begin() + static_cast<std::ptrdiff_t>(n / 20),
                                        ink.begin() + static_cast<std::ptrdiff_t>(n * 9 / 20));
    const int loud = *std::min_element(ink.begin() + static_cast<std::ptrdiff_t>(n * 11 / 20),
                                       ink.begin() + static_cast<std::ptrdiff_t>(n * 19 / 20));
    EXPECT_LE(quiet, 3);
    EXPECT_GE(loud, 40);
}

TEST_F(PrintTest, SelectionIsWhatIsPrinted)
{
    const fs::path sound = WriteQuietThenLoud(folder / "greeting.wav");
    Open(session, sound);
    ASSERT_TRUE(session.WaitFor([&] { return View().GetWaveform()->IsSummaryReady(); }));
    View().GetWaveform()->SetSelection({12000, 32000});   // 1.5 s to the end

    const fs::path pdf = PrintPage("selection.pdf");
    const std::string text = gui::PdfText(pdf);
    EXPECT_NE(text.find("Length: 00:04.0"), std::string::npos) << text;
    EXPECT_NE(text.find("Printed: 00:01.5 to 00:04.0 (00:02.5)"), std::string::npos) << text;
    // A quarter of it (0.5 s) is silence, the rest the tone.
    const std::vector<int> ink = ReadWave(gui::PdfPicture(pdf, 100));
    ASSERT_GT(ink.size(), 400u);
    const std::size_t n = ink.size();
    EXPECT_LE(ink[n / 10], 3);
    EXPECT_GE(ink[n / 2], 40);
    EXPECT_GE(ink[n * 9 / 10], 40);
}

TEST_F(PrintTest, PreviewShowsThePage)
{
    Open(session, WriteQuietThenLoud(folder / "greeting.wav"));
    const auto before = wxTopLevelWindows.size();
    session.Command(ID_FILE_PRINT_PREVIEW);
    session.Pump();
    wxPreviewFrame* frame = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* preview = dynamic_cast<wxPreviewFrame*>(window)) frame = preview;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(wxTopLevelWindows.size(), before + 1);
    // The page on the screen: white paper with the black of the tone's half.
    wxPreviewCanvas* canvas = nullptr;
    for (wxWindow* child : frame->GetChildren())
        if (auto* found = dynamic_cast<wxPreviewCanvas*>(child)) canvas = found;
    ASSERT_NE(canvas, nullptr);
    if (gui::HaveScreenCapture()) {
        gui::ShowInCorner(frame);
        const wxImage picture = gui::CaptureClient(canvas, "print-preview");
        ASSERT_TRUE(picture.IsOk());
        long white = 0, dark = 0;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x) {
                const int v = picture.GetRed(x, y) + picture.GetGreen(x, y) + picture.GetBlue(x, y);
                white += v > 3 * 245;
                dark += v < 3 * 110;
            }
        EXPECT_GT(white, 1000);
        EXPECT_GT(dark, 5000);   // the tone's half of the wave
    }
    frame->Close(true);
    session.Pump();
}

}  // namespace
