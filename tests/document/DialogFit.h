#pragma once
// Every dialog of the program, shown under the desktop's text size of the
// test program (a large font, or GDK_SCALE=2): nothing is cut. Each control
// has at least the size its text asks of the toolkit, lies inside its
// dialog, and the dialog on the screen; long message texts wrap. The
// pictures are kept under <build>/screenshots.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/richmsgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/AboutDlg.h"
#include "app/PelorandApp.h"
#include "core/SoundFiles.h"
#include "document/DialogManners.h"
#include "document/FormatChooser.h"
#include "document/MainFrame.h"
#include "document/SpeechLevelDlg.h"
#include "document/TelephoneOffer.h"
#include "document/UserPrompts.h"
#include "record/AudioSourceDlg.h"
#include "record/TrimSilenceDlg.h"
#include "tests/gui/GuiHarness.h"
#include "tests/gui/ScreenCapture.h"
#include "tests/gui/ViewTestAccess.h"
#include "view/WaveformView.h"

namespace dialog_fit {

inline void ExpectWhole(wxWindow* window, const wxRect& room, const std::string& dialog)
{
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel()) continue;
        const std::string what = dialog + ": " + wxString(child->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
                                 child->GetLabel().utf8_string() + "\"";
        const wxRect rect = child->GetRect();
        EXPECT_TRUE(wxRect(wxPoint(0, 0), room.GetSize()).Contains(rect))
            << what << " at " << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height << " in "
            << room.width << "x" << room.height;
        const bool hasText = dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxButton*>(child) ||
                             dynamic_cast<wxChoice*>(child);
        if (hasText) {
            const wxSize best = child->GetBestSize();
            EXPECT_GE(rect.width + 1, best.x) << what << " is cut";
            EXPECT_GE(rect.height + 1, best.y) << what << " is cut";
        }
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
            // An entry's wish is a number of letters, not its value.
            EXPECT_LE(text->GetSizeFromTextSize(text->GetTextExtent(text->GetValue()).x).x, rect.width)
                << what << " is cut";
        }
        ExpectWhole(child, wxRect(wxPoint(0, 0), child->GetClientSize()), dialog);
    }
}

inline void ExpectFits(wxDialog& dialog, const std::string& name)
{
    SCOPED_TRACE(name);
    ApplyDialogManners(dialog);
    dialog.Show();
    auto& session = gui::AppSession::Get();
    session.Pump();
    const wxRect screen = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(screen.Contains(dialog.GetScreenRect()))
        << dialog.GetSize().x << "x" << dialog.GetSize().y << " on " << screen.width << "x" << screen.height;
    ExpectWhole(&dialog, wxRect(wxPoint(0, 0), dialog.GetClientSize()), name);
    if (gui::HaveScreenCapture()) gui::CaptureClient(&dialog, "dialog-" + name + "-" + std::string(kVariant));
    dialog.Hide();
}

}  // namespace dialog_fit

TEST(PEL_DIALOG_FIT_SUITE, EveryDialogShowsAllItsTextsAndValues)
{
    auto& session = gui::AppSession::Get();
    ASSERT_TRUE(session.Start());
    CMainFrame* frame = session.Frame();

    CAboutDlg about(frame);
    dialog_fit::ExpectFits(about, "about");

    CAudioSourceDlg source(&ViewTestAccess::Mixer(*session.View()), frame);
    dialog_fit::ExpectFits(source, "audio-source");

    SpeechLevel level;
    level.hasSpeech = true;
    level.activeLevel = -26.3;
    level.activity = 0.871;
    level.longTermLevel = -28.9;
    level.peak = -3.2;
    level.maxMagnitude = 22629;   // the peak's sample, so the highest level reads as a real one does
    CSpeechLevelDlg speech(frame, level, "-26");
    dialog_fit::ExpectFits(speech, "speech-level");

    WAVEFORMATEX pcm;
    GetDefaultFormat(pcm, WAVE_FORMAT_PCM);
    CFormatChooserDlg chooser(frame, "Choose Audio Format", pcm, nullptr);
    dialog_fit::ExpectFits(chooser, "format-chooser");

    CTrimSilenceDlg trim(frame, 200);
    dialog_fit::ExpectFits(trim, "trim-silence");

    // The telephone offer's question, long as it gets, asked by the real
    // prompts: it wraps within the screen, and Escape answers No.
    const wxString question =
        wxString::Format(kAskTelephoneCopy, "a rather long name of a studio recording of a prompt.flac",
                         "FLAC, 48000 Hz, 24 bit, stereo") +
        "\n\nThe copy is lowered by 4.2 dB so that its loudest sample does not clip.";
    bool stayedOpen = false;
    wxTheApp->CallAfter([&] {
        wxDialog* offer = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) offer = dialog;
        ASSERT_NE(offer, nullptr);
        session.Pump();
        const wxRect screen = wxDisplay(0u).GetClientArea();
        EXPECT_LE(offer->GetSize().x, screen.width);
        int lines = 0;
        for (wxWindow* child : offer->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child)) {
                EXPECT_LE(text->GetSize().x, screen.width * 2 / 3) << text->GetLabel();
                lines += text->GetLabel().Freq('\n') + 1;
            }
        EXPECT_GT(lines, 3);
        if (gui::HaveScreenCapture()) gui::CaptureClient(offer, "dialog-telephone-offer-" + std::string(kVariant));
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(offer);
        offer->ProcessWindowEvent(escape);
        stayedOpen = offer->IsModal();
        if (stayedOpen) offer->EndModal(wxID_CANCEL);
    });
    SetPrompts(nullptr);
    bool bandLimit = false;
    const int answer = Prompts().AskWithCheckBox(question, "Limit to the telephone band", bandLimit);
    SetPrompts(&session.prompts);
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(answer, wxNO);
}

// The waveform's ruler under the same text: a label that would run past its
// right end is left out, never cut there (sounds of several lengths put a
// tick at different places near the end).
TEST(PEL_DIALOG_FIT_SUITE, TheRulerCutsNoLabelAtItsEnd)
{
    if (!gui::HaveScreenCapture()) GTEST_SKIP() << "no screen capture";
    auto& session = gui::AppSession::Get();
    ASSERT_TRUE(session.Start());
    const auto folder = gui::MakeFolder("ruler");
    gui::ShowInCorner(session.Frame());
    const wxColour ink = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    for (double seconds : {2.2, 2.6, 3.0, 3.4, 4.7, 7.9, 9.5}) {
        SCOPED_TRACE(seconds);
        const auto path = gui::WriteToneWave(folder / ("tone" + std::to_string(seconds) + ".wav"), seconds);
        ASSERT_TRUE(session.App().OpenDocumentFile(wxString::FromUTF8(path.string())));
        CWaveformView& wave = *session.View()->GetWaveform();
        ASSERT_TRUE(session.WaitFor([&] { return wave.IsSummaryReady(); }));
        const wxRect ruler = wave.GetRulerArea();
        const wxImage image = gui::CaptureClient(&wave, "ruler-end-" + std::string(kVariant), ruler);
        ASSERT_TRUE(image.IsOk());
        // The text's rows, in the last two columns.
        int inked = 0;
        for (int y = 2; y < std::min(image.GetHeight(), 2 + wave.GetCharHeight() - 2); ++y)
            for (int x = image.GetWidth() - 2; x < image.GetWidth(); ++x)
                inked += std::abs(image.GetRed(x, y) - ink.Red()) + std::abs(image.GetGreen(x, y) - ink.Green()) +
                             std::abs(image.GetBlue(x, y) - ink.Blue()) < 200;
        EXPECT_EQ(inked, 0);
    }
}

// The meters' scale under the same text: every number whole inside its
// meter and apart from the others, however the form was fitted to the screen.
TEST(PEL_DIALOG_FIT_SUITE, TheMetersNumbersAreWhole)
{
    auto& session = gui::AppSession::Get();
    ASSERT_TRUE(session.Start());
    session.Pump();
    if (gui::HaveScreenCapture()) {
        gui::ShowInCorner(session.Frame());
        gui::CaptureClient(session.Frame(), "main-window-" + std::string(kVariant));
    }
    for (CLevelMeter* meter : {ViewTestAccess::InPeak(*session.View()), ViewTestAccess::OutPeak(*session.View())}) {
        ASSERT_NE(meter, nullptr);
        const wxRect client(wxPoint(0, 0), meter->GetClientSize());
        wxRect above;
        for (int db : level_scale::kScaleMarksDb) {
            SCOPED_TRACE(db);
            const wxRect text = meter->MarkTextRect(db);
            EXPECT_TRUE(client.Contains(text)) << text.x << "," << text.y << " " << text.width << "x" << text.height
                                               << " in " << client.width << "x" << client.height;
            if (!above.IsEmpty()) {
                EXPECT_FALSE(above.Intersects(text));
            }
            above = text;
        }
    }
}
