// The window under a large desktop font (14 pt) on a 1024x768 screen: it
// keeps its fixed size but stays within the screen's work area, the
// position slider giving up width before anything is cut. The picture is
// kept as main-window-large-font.png.
#include <cstdlib>

#include <wx/display.h>

#include "document/MainFrame.h"
#include "tests/gui/GuiHarness.h"
#include "tests/gui/ScreenCapture.h"
#include "tests/gui/ViewTestAccess.h"
#include "view/FormFit.h"

namespace {

// Read by the test main before the toolkit starts.
const bool kLargeFont = setenv("PEL_TEST_GTK_FONT", "DejaVu Sans 14", 1) == 0;

bool Inside(const wxRect& inner, const wxRect& outer) { return outer.Contains(inner); }

}  // namespace

TEST(FormFitTest, TheSliderGivesWidthFirstThenEverythingShrinksAlike)
{
    struct Row {
        const char* name;
        int room;
        int width;                      // the form's, after fitting
        std::vector<FormSpan> spans;    // slider, line, column
    };
    const std::vector<FormSpan> natural = {{10, 400}, {420, 2}, {430, 160}};
    const Row rows[] = {
        {"room enough", 600, 600, natural},
        {"no room known", 0, 600, natural},
        {"slider gives 100", 500, 500, {{10, 300}, {320, 2}, {330, 160}}},
        {"slider gives half, then all shrink", 300, 300, {{7, 150}, {300 * 220 / 400, 1}, {230 * 300 / 400, 120}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<FormSpan> spans = natural;
        EXPECT_EQ(FitFormWidth(spans, 600, row.room, 0), row.width);
        ASSERT_EQ(spans.size(), row.spans.size());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].x, row.spans[i].x) << i;
            EXPECT_EQ(spans[i].width, row.spans[i].width) << i;
        }
    }
}

TEST(LargeFontTest, TheWindowStaysOnTheScreenWithEveryColumnWhole)
{
    ASSERT_TRUE(kLargeFont);
    auto& session = gui::AppSession::Get();
    ASSERT_TRUE(session.Start());
    CMainFrame* frame = session.Frame();
    CPelorandView& view = *session.View();
    const wxRect area = wxDisplay(0u).GetClientArea();
    // The font is large indeed: the form's natural width is more than the screen.
    ASSERT_GT(frame->ConvertDialogToPixels(wxSize(365, 0)).x, area.width);

    EXPECT_LE(frame->GetSize().x, area.width);
    EXPECT_LE(frame->GetSize().y, area.height);
    EXPECT_EQ(frame->GetMinSize(), frame->GetSize());
    EXPECT_EQ(frame->GetMaxSize(), frame->GetSize());

    gui::ShowInCorner(frame);
    const wxRect screen(wxPoint(0, 0), wxGetDisplaySize());
    const wxRect shown = frame->GetScreenRect().Intersect(screen);
    wxWindow* form = ViewTestAccess::PositionSlider(view)->GetParent();
    for (wxWindow* child : form->GetChildren()) {
        EXPECT_TRUE(Inside(child->GetScreenRect(), shown)) << child->GetName() << " at " << child->GetRect().x;
    }
    for (wxStaticText* name : {ViewTestAccess::InName(view), ViewTestAccess::OutName(view)}) {
        SCOPED_TRACE(name->GetLabel().utf8_string());
        EXPECT_FALSE(name->GetLabel().empty());
        EXPECT_LE(name->GetTextExtent(name->GetLabel()).x, name->GetSize().x);
    }
    if (gui::HaveScreenCapture()) {
        EXPECT_TRUE(gui::CaptureClient(frame, "main-window-large-font").IsOk());
    }
    session.Stop();
}
