// The format chooser: what Convert's hook lets it list, where it starts,
// what it returns, and that the document pointer is set only while it runs.
#include <gtest/gtest.h>

#include <vector>

#include <wx/choice.h>

#include "core/SoundFiles.h"
#include "document/FormatChooser.h"
#include "document/PelorandDoc.h"
#include "tests/gui/GuiHarness.h"

namespace {

// Runs the format chooser without the application's main window, putting scripted prompts in place
// of the modal dialog. ChooseFormat opens the chooser, and the test's onModal handler then
// inspects it, questions its hook or works its lists before returning OK or Cancel. The hook's
// answers depend on the chooser document, which is set while ChooseFormat runs, so the questions
// are asked from inside the handler. Results are copied to locals of the test and checked after
// the dialog has gone.
WAVEFORMATEX Format(int tag, std::uint32_t rate, std::uint16_t bits, std::uint16_t channels)
{
    WAVEFORMATEX format;
    format.wFormatTag = static_cast<std::uint16_t>(tag);
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    // 16 bit mono gives 1 * 16 / 8 = 2 bytes a block and 16000 bytes a second at 8000 Hz. The
    // division is whole, so 4 bit mono gives 0 for both fields, which is enough for formats that
    // are there to be refused.
    format.nBlockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

WAVEFORMATEX DefaultFormat(int tag)
{
    WAVEFORMATEX format;
    GetDefaultFormat(format, tag);
    return format;
}

// Built during static initialisation from the helper above, so it does not depend on the setup of
// another source file.
const WAVEFORMATEX kPcm = Format(WAVE_FORMAT_PCM, 8000, 16, 1);

// SetPrompts receives the address of a member, so TearDown has to take it back before the fixture
// is destroyed.
class FormatChooserTest : public testing::Test {
protected:
    void SetUp() override { SetPrompts(&prompts); }
    void TearDown() override { SetPrompts(nullptr); }

    gui::ScriptedPrompts prompts;
    CPelorandDoc doc;
};

}  // namespace

// The hook gives two results: its return value says whether it decided the question, and the
// message result holds the verdict. The table checks them separately, then the lists show what the
// verdicts leave.
TEST_F(FormatChooserTest, ConvertsHookListsExactlyTheThreeFormatsTheConversionsMake)
{
    std::vector<WAVEFORMATEX> listed;
    std::vector<int> tags;
    struct Question {
        const char* name;
        unsigned message;
        std::uintptr_t kind;
        WAVEFORMATEX format;   // for a tag question only the tag counts
        // What the hook returns. At 0 the question is left to the chooser, and the verdict in the
        // row is not checked.
        int handled;
        long verdict;
    };
    // Tag 49 shows the difference between refusing and not deciding: as a tag it is handled with
    // verdict 0, but a format question about it is left unhandled.
    const Question questions[] = {
        {"tag PCM", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMATTAG_VERIFY, kPcm, 1, 1},
        {"tag A-law", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMATTAG_VERIFY, DefaultFormat(6), 1, 1},
        {"tag mu-law", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMATTAG_VERIFY, DefaultFormat(7), 1, 1},
        {"tag ADPCM", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMATTAG_VERIFY, Format(2, 8000, 4, 1), 1, 0},
        {"tag GSM", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMATTAG_VERIFY, Format(49, 8000, 0, 1), 1, 0},
        {"PCM 8000 16 mono", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMAT_VERIFY, kPcm, 1, 1},
        {"PCM 8 bit", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMAT_VERIFY, Format(1, 8000, 8, 1), 1, 0},
        {"PCM stereo", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMAT_VERIFY, Format(1, 8000, 16, 2), 1, 0},
        {"PCM 11025 Hz", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMAT_VERIFY, Format(1, 11025, 16, 1), 1, 0},
        {"A-law 8000 8 mono", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMAT_VERIFY, DefaultFormat(6), 1, 1},
        {"A-law 16000 Hz", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMAT_VERIFY, Format(6, 16000, 8, 1), 1, 0},
        {"mu-law 8000 8 mono", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMAT_VERIFY, DefaultFormat(7), 1, 1},
        {"mu-law stereo", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMAT_VERIFY, Format(7, 8000, 8, 2), 1, 0},
        {"mu-law 16 bit", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMAT_VERIFY, Format(7, 8000, 16, 1), 1, 0},
        {"format of another tag", MM_ACM_FORMATCHOOSE, FORMATCHOOSE_FORMAT_VERIFY, Format(49, 8000, 0, 1), 0, 0},
        {"another question", MM_ACM_FORMATCHOOSE, 2, kPcm, 0, 0},
        {"another message", 0x7FFF, FORMATCHOOSE_FORMATTAG_VERIFY, kPcm, 0, 0},
    };
    auto ask = [](CFormatChooserDlg& dialog, const Question& q) {
        // -1 is neither verdict, so a hook that claims to have handled a question without setting
        // a result fails the check.
        dialog.SetMessageResult(-1);
        // A tag question carries the tag number itself, and other kinds carry the address of the
        // format. That address points into the question table, which outlives the call.
        const std::intptr_t subject = q.kind == FORMATCHOOSE_FORMATTAG_VERIFY
                                          ? static_cast<std::intptr_t>(q.format.wFormatTag)
                                          : reinterpret_cast<std::intptr_t>(&q.format);
        return FormatChooserHook(dialog, q.message, q.kind, subject);
    };

    prompts.onModal = [&](wxDialog& dialog) {
        auto& chooser = dynamic_cast<CFormatChooserDlg&>(dialog);
        listed = chooser.GetListedFormats();
        tags = chooser.GetListedTags();
        for (const Question& q : questions) {
            SCOPED_TRACE(q.name);
            EXPECT_EQ(ask(chooser, q), q.handled);
            if (q.handled) {
                EXPECT_EQ(chooser.GetMessageResult(), q.verdict);
            }
        }
        return static_cast<int>(wxID_CANCEL);
    };
    WAVEFORMATEX format = kPcm;
    // The handler has already asked its questions by the time this returns, and its Cancel comes
    // back as ACMERR_CANCELED.
    EXPECT_EQ(ChooseFormat(&doc, format), ACMERR_CANCELED);
    EXPECT_EQ(prompts.dialogTitles, std::vector<wxString>{kChooserTitle});
    // The order matters as well as the content: the next test picks mu-law by its position, index
    // 2.
    EXPECT_EQ(tags, (std::vector<int>{WAVE_FORMAT_PCM, WAVE_FORMAT_ALAW, WAVE_FORMAT_MULAW}));
    EXPECT_EQ(listed, (std::vector<WAVEFORMATEX>{kPcm, DefaultFormat(6), DefaultFormat(7)}));

    // Without a chooser running the hook decides nothing, and the chooser
    // then lists every format it can describe.
    EXPECT_EQ(GetChooserDocument(), nullptr);
    // Made directly instead of through ChooseFormat, so the same hook is in place but no chooser
    // document is set.
    CFormatChooserDlg unhooked(nullptr, kChooserTitle, kPcm, FormatChooserHook);
    // Question 3 is the ADPCM tag, which the hook handled and refused during the run above.
    EXPECT_EQ(ask(unhooked, questions[3]), 0);
    EXPECT_GT(unhooked.GetListedFormats().size(), 3u);
    const auto& all = unhooked.GetListedFormats();
    // 44100 Hz 16 bit stereo is not among the three formats listed with a document, so finding it
    // shows that the hook has stopped filtering.
    EXPECT_NE(std::find(all.begin(), all.end(), Format(1, 44100, 16, 2)), all.end());
}

// A listed format is selected as it is, an unlisted one falls back to the listed format with its
// tag, and an empty one starts on PCM.
TEST_F(FormatChooserTest, StartsOnTheDocumentsFormatAndReturnsTheChoice)
{
    struct Case {
        const char* name;
        WAVEFORMATEX initial;
        WAVEFORMATEX selected;
    };
    const Case cases[] = {
        {"PCM", kPcm, kPcm},
        {"mu-law", DefaultFormat(7), DefaultFormat(7)},
        {"A-law of three channels", Format(6, 8000, 8, 3), DefaultFormat(6)},
        {"A-law at 16000 Hz", Format(6, 16000, 8, 1), DefaultFormat(6)},
        {"no sound", WAVEFORMATEX{}, kPcm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WAVEFORMATEX seen;
        CPelorandDoc* during = nullptr;
        // Captures this pass's locals by reference, so the handler has to be replaced before
        // another chooser runs; the next pass and the code after the loop both do so.
        prompts.onModal = [&](wxDialog& dialog) {
            seen = dynamic_cast<CFormatChooserDlg&>(dialog).GetSelectedFormat();
            during = GetChooserDocument();
            return static_cast<int>(wxID_CANCEL);
        };
        WAVEFORMATEX format = c.initial;
        EXPECT_EQ(ChooseFormat(&doc, format), ACMERR_CANCELED);
        EXPECT_EQ(seen, c.selected);
        EXPECT_EQ(during, &doc);
        EXPECT_EQ(format, c.initial);   // a cancelled chooser leaves it alone
        EXPECT_EQ(GetChooserDocument(), nullptr);
    }

    // The user picks another tag in the list: its format comes back whole.
    prompts.onModal = [](wxDialog& dialog) {
        // The pointer form of dynamic_cast gives null for a missing window or one of another type,
        // so both lists can be tested before use.
        auto* tagList = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName(kChooserTagListName, &dialog));
        auto* attributes = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName(kChooserAttributeListName, &dialog));
        EXPECT_TRUE(tagList && attributes);
        // EXPECT does not stop the handler, and ASSERT cannot be used in a function that returns a
        // value, so this return keeps a null list from being used.
        if (!tagList || !attributes) return static_cast<int>(wxID_CANCEL);
        EXPECT_EQ(tagList->GetStringSelection(), "PCM");
        EXPECT_EQ(attributes->GetStringSelection(), "8000 Hz, 16 bit, mono");
        tagList->SetSelection(2);
        // SetSelection sends no event in wxWidgets, so the choice event a user would cause is made
        // by hand; without it the attribute list would not follow the new tag.
        wxCommandEvent changed(wxEVT_CHOICE, tagList->GetId());
        changed.SetEventObject(tagList);
        changed.SetInt(2);
        tagList->ProcessWindowEvent(changed);
        EXPECT_EQ(tagList->GetStringSelection(), "CCITT u-Law");
        // A single mu-law format passes the hook, so the attribute list shrinks to one entry,
        // already selected.
        EXPECT_EQ(attributes->GetCount(), 1u);
        EXPECT_EQ(attributes->GetStringSelection(), "8000 Hz, 8 bit, mono");
        return static_cast<int>(wxID_OK);
    };
    WAVEFORMATEX format = kPcm;
    EXPECT_EQ(ChooseFormat(&doc, format), MMSYSERR_NOERROR);
    // OK writes the choice back through the reference: the format went in as 16 bit PCM and
    // returns with every field of the mu-law default.
    EXPECT_EQ(format, DefaultFormat(WAVE_FORMAT_MULAW));
}
