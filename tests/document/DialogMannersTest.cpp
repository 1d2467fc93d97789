// What every dialog does for the keyboard and for assistive technologies:
// read as a dialog, each field labelled by the text beside or above it,
// every button with a mnemonic of its own, cancel left of the affirmative
// button, Return in a field pressing the default button.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/SoundFiles.h"
#include "document/DialogManners.h"
#include "document/FormatChooser.h"
#include "document/MainFrame.h"
#include "document/SpeechLevelDlg.h"
#include "record/AudioSourceDlg.h"
#include "res/Resource.h"
#include "tests/gui/GuiHarness.h"

namespace {

std::vector<wxWindow*> Descendants(wxWindow* parent)
{
    std::vector<wxWindow*> all;
    for (wxWindow* child : parent->GetChildren()) {
        all.push_back(child);
        for (wxWindow* below : Descendants(child)) all.push_back(below);
    }
    return all;
}

// The text GTK shows as the field's label (its mnemonic moves there).
wxString LabelOf(wxDialog& dialog, wxWindow* field)
{
    for (wxWindow* window : Descendants(&dialog))
        if (auto* text = dynamic_cast<wxStaticText*>(window))
            if (gtk_label_get_mnemonic_widget(GTK_LABEL(text->GetHandle())) == field->GetHandle())
                return text->GetLabelText();
    return {};
}

wxChar Mnemonic(const wxString& label)
{
    const int at = label.Find('&');
    if (at == wxNOT_FOUND || at + 1 >= static_cast<int>(label.length())) return 0;
    return static_cast<wxChar>(wxTolower(label[static_cast<std::size_t>(at) + 1]));
}

class DialogMannersTest : public gui::AppTest {
protected:
    // Every button has a mnemonic no other control of the dialog has.
    void ExpectMnemonics(wxDialog& dialog)
    {
        std::set<wxChar> seen;
        for (wxWindow* window : Descendants(&dialog)) {
            auto* control = dynamic_cast<wxControl*>(window);
            if (!control) continue;
            const wxChar mnemonic = Mnemonic(control->GetLabel());
            if (dynamic_cast<wxButton*>(window)) {
                EXPECT_NE(mnemonic, 0) << control->GetLabel();
            }
            if (mnemonic) {
                EXPECT_TRUE(seen.insert(mnemonic).second) << control->GetLabel();
            }
        }
    }
    void ExpectCancelLeftOf(wxDialog& dialog, int affirmative)
    {
        wxWindow* ok = dialog.FindWindow(affirmative);
        wxWindow* cancel = dialog.FindWindow(wxID_CANCEL);
        ASSERT_TRUE(ok && cancel);
        EXPECT_LT(cancel->GetPosition().x, ok->GetPosition().x);
        // Tab reaches them in the same order.
        const wxWindowList& children = cancel->GetParent()->GetChildren();
        EXPECT_LT(children.IndexOf(cancel), children.IndexOf(ok));
    }
};

TEST_F(DialogMannersTest, FormatChooserFieldsAreLabelledAndReturnInAListPressesOk)
{
    WAVEFORMATEX pcm;
    GetDefaultFormat(pcm, WAVE_FORMAT_PCM);
    CFormatChooserDlg dialog(session.Frame(), "Choose Audio Format", pcm, nullptr);
    ApplyDialogManners(dialog);
    auto* tags = dynamic_cast<wxChoice*>(dialog.FindWindow(kChooserTagListName));
    auto* attributes = dynamic_cast<wxChoice*>(dialog.FindWindow(kChooserAttributeListName));
    ASSERT_TRUE(tags && attributes);
    EXPECT_EQ(LabelOf(dialog, tags), "Format:");
    EXPECT_EQ(LabelOf(dialog, attributes), "Attributes:");
    ExpectMnemonics(dialog);
    ExpectCancelLeftOf(dialog, wxID_OK);

    bool pressed = false;
    dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) { pressed = event.GetId() == wxID_OK; });
    tags->SetFocus();
    session.Pump();
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_RETURN;
    key.SetEventObject(tags);
    dialog.ProcessWindowEvent(key);
    EXPECT_TRUE(pressed);
}

TEST_F(DialogMannersTest, SpeechLevelAndAudioSourceFieldsAreLabelledAndButtonsOrderedAsGtkDoes)
{
    SpeechLevel level;
    level.hasSpeech = true;
    CSpeechLevelDlg speech(session.Frame(), level, "-26");
    ApplyDialogManners(speech);
    auto* target = dynamic_cast<wxTextCtrl*>(speech.FindWindow(kSpeechLevelTargetName));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(LabelOf(speech, target), "Normalize to:");
    ExpectMnemonics(speech);
    ExpectCancelLeftOf(speech, wxID_OK);

    CAudioSourceDlg source(nullptr, session.Frame());
    ApplyDialogManners(source);
    wxWindow* list = source.FindWindow(IDC_SOURCE_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(LabelOf(source, list), "Select an audio source from the list:");
    ExpectMnemonics(source);
    ExpectCancelLeftOf(source, wxID_OK);
    // Applied again, nothing moves back.
    ApplyDialogManners(source);
    ExpectCancelLeftOf(source, wxID_OK);
}

}  // namespace
