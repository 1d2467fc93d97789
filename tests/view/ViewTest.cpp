// The sound view over the real MCI engine and the private sound server: the
// device probe, the form and the frame fitted to it, the length measured
// for each document, the two update hints, and the MCI channel.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <wx/app.h>
#include <wx/slider.h>
#include <wx/statline.h>

#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "res/Forms.h"
#include "res/Resource.h"
#include "tests/gui/GuiHarness.h"
#include "tests/gui/ViewTestAccess.h"
#include "view/PelorandView.h"

namespace fs = std::filesystem;

namespace {

class ViewTest : public gui::AppTest {
protected:
    wxSlider& Position() { return *ViewTestAccess::PositionSlider(View()); }

    void Open(const fs::path& path)
    {
        OpenThroughDialog(path);
        ASSERT_EQ(session.Doc()->GetPathName(), path.string());
    }
};

}  // namespace

TEST_F(ViewTest, TheDeviceIsProbedOnceAndCanPlaySaveAndRecord)
{
    EXPECT_TRUE(View().CanPlay());
    EXPECT_TRUE(View().CanSave());
    EXPECT_TRUE(View().CanRecord());
    EXPECT_TRUE(View().ProbeCanPlay());
    std::string reply;
    EXPECT_NE(View().SendMci("status snd mode", reply), 0u) << "the probe left \"snd\" open";
    EXPECT_TRUE(reply.empty());
}

TEST_F(ViewTest, TheFormFitsTheFrameAndItsLinesRunTheWholeHeight)
{
    const DialogTemplate* form = FindDialogTemplate(IDD_PELORAND_FORM);
    ASSERT_NE(form, nullptr);
    wxWindow* window = View().GetForm();
    const wxSize expected = window->ConvertDialogToPixels(wxSize(form->cx, form->cy));
    EXPECT_EQ(session.Frame()->GetClientSize(), expected);
    EXPECT_EQ(window->GetSize(), expected);

    for (wxStaticLine* line : {ViewTestAccess::LeftLine(View()), ViewTestAccess::RightLine(View())}) {
        EXPECT_EQ(line->GetPosition().y, 0);
        EXPECT_EQ(line->GetSize().y, window->GetClientSize().y);
        EXPECT_TRUE(line->IsShown());
    }
    // Every control of the form is bound, at its place in dialog units.
    const wxPoint slider = window->ConvertDialogToPixels(wxPoint(5, 98));
    EXPECT_EQ(Position().GetPosition(), slider);
    for (wxWindow* control :
         {static_cast<wxWindow*>(ViewTestAccess::OutVolumeSlider(View())), static_cast<wxWindow*>(ViewTestAccess::InVolumeSlider(View())),
          static_cast<wxWindow*>(ViewTestAccess::OutName(View())), static_cast<wxWindow*>(ViewTestAccess::InName(View())),
          static_cast<wxWindow*>(ViewTestAccess::OutPeak(View())), static_cast<wxWindow*>(ViewTestAccess::InPeak(View()))})
        EXPECT_NE(control, nullptr);
}

TEST_F(ViewTest, EachDocumentGetsItsLengthAndTheSliderItsRange)
{
    // A new document: no sound, nothing to slide over (GTK keeps a slider's
    // range at least one wide).
    EXPECT_EQ(View().GetLength(), 0u);
    EXPECT_FALSE(Position().IsEnabled());
    EXPECT_LE(Position().GetMax(), 1);
    EXPECT_EQ(Position().GetValue(), 0);

    // A path with blanks is one argument of the open command.
    const fs::path wave = gui::WriteToneWave(folder / "my long take.wav", 2.0);
    Open(wave);
    EXPECT_EQ(View().GetLength(), 2000u);
    EXPECT_EQ(View().GetSoundLength(wave.string()), 2000u);
    EXPECT_TRUE(Position().IsEnabled());
    EXPECT_EQ(Position().GetMax(), 2000);
    EXPECT_EQ(Position().GetValue(), 0);
    EXPECT_EQ(View().GetOpenDevice(), 0u);

    EXPECT_EQ(View().GetSoundLength((folder / "missing.wav").string()), 0u);
    EXPECT_EQ(View().GetSoundLength(""), 0u);

    // Back to a new document.
    session.Command(ID_FILE_NEW);
    EXPECT_EQ(View().GetLength(), 0u);
    EXPECT_FALSE(Position().IsEnabled());
}

TEST_F(ViewTest, ReleaseClosesTheDevicesAndChangedMeasuresAgain)
{
    const fs::path wave = gui::WriteToneWave(folder / "take.wav", 2.0);
    Open(wave);
    std::string reply;
    ASSERT_EQ(View().SendMci("open " + MciQuotePath(wave.string()) + " type waveaudio alias snd", reply), 0u);
    View().SetOpenDevice(1);
    Position().SetValue(1500);

    session.Doc()->UpdateAllViews(HINT_RELEASE_SOUND);
    EXPECT_NE(View().SendMci("status snd mode", reply), 0u);
    EXPECT_EQ(View().GetOpenDevice(), 0u);
    EXPECT_EQ(Position().GetValue(), 0);
    EXPECT_EQ(Position().GetMax(), 2000);

    // A shorter working copy: the range shrinks, the position is clamped.
    Position().SetValue(1800);
    const fs::path shorter = gui::WriteToneWave(gui::TempFolder() / "short.wav", 1.0);
    session.Doc()->SetWorkFile(shorter.string());
    session.Doc()->UpdateAllViews(HINT_SOUND_CHANGED);
    EXPECT_EQ(View().GetLength(), 1000u);
    EXPECT_EQ(Position().GetMax(), 1000);
    EXPECT_EQ(Position().GetValue(), 1000);

    // Hints the view does not know change nothing.
    Position().SetValue(400);
    session.Doc()->UpdateAllViews(3);
    EXPECT_EQ(Position().GetValue(), 400);
}

TEST_F(ViewTest, PumpMessagesRunsWaitingEventsAndIdleProcessing)
{
    auto ran = std::make_shared<bool>(false);
    wxTheApp->CallAfter([ran] { *ran = true; });
    View().PumpMessages();
    EXPECT_TRUE(*ran);
}
