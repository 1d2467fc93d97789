// The edits of the selection in the running window, checked on the bytes
// of the saved file: outside the edited range they are the document's own
// in its own coding (an A-law sound stays A-law), Undo names each edit and
// brings the bytes back; the clipboard carries the sound between documents
// of other codings and to other programs as a linear wave; the commands are
// enabled only with a selection and while nothing plays.
#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/toolbar.h>

#include "core/G711.h"
#include "core/SoundEdit.h"
#include "record/EditMessages.h"
#include "record/SoundClipboard.h"
#include "record/TrimSilenceDlg.h"
#include "tests/record/EditTestSupport.h"

using namespace edit_test;

namespace {

// A-law codes of a sound in which neighbouring codes differ.
fs::path WriteALawRamp(const fs::path& path, std::size_t frames)
{
    std::optional<Block> block = Block::Allocate(frames);
    EXPECT_TRUE(block);
    for (std::size_t i = 0; i < frames; ++i) (*block)[i] = LinearToALaw(static_cast<std::int16_t>((i * 37) % 20000 - 10000));
    fs::create_directories(path.parent_path());
    EXPECT_NE(WriteWaveFile(path.string(), WAVE_FORMAT_ALAW, *block), 0);
    return path;
}

using Bytes = std::vector<std::uint8_t>;
void WriteFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}
Bytes Part(const Bytes& b, std::size_t from, std::size_t to) { return Bytes(b.begin() + from, b.begin() + to); }

class SelectionEditTest : public gui::AppTest {
protected:
    CWaveformView& Waveform() { return *View().GetWaveform(); }
    wxString Label(int id) { return session.State(id).text.value_or(wxString()); }
    void OpenSound(const fs::path& path)
    {
        Open(session, path);
        ASSERT_TRUE(session.WaitFor([&] { return Waveform().IsSummaryReady(); }));
    }
    // Saves onto `path` and reads the saved file back.
    Wave SaveAs(const fs::path& path)
    {
        EXPECT_TRUE(Doc().OnSaveDocument(path.string()));
        return ReadWave(path);
    }
};

}  // namespace

// Each edit of a selection in an A-law sound: the saved file is A-law, its
// bytes outside the range are the original ones, the range holds the edit,
// Undo is named after it and gives the original bytes back.
TEST_F(SelectionEditTest, EachEditChangesOnlyItsRangeInTheDocumentsCodingAndUndoes)
{
    const fs::path user = WriteALawRamp(folder / "ramp.wav", 8000);
    const Wave original = ReadWave(user);
    constexpr std::size_t kBegin = 2000, kEnd = 5000;
    const Bytes before = Part(original.bytes, 0, kBegin), inside = Part(original.bytes, kBegin, kEnd),
                after = Part(original.bytes, kEnd, original.bytes.size());
    struct Row {
        int command;
        const char* undo;
        Bytes head, tail;   // what the saved sound begins and ends with
        std::size_t size;
    };
    const Row rows[] = {
        {ID_EDIT_CUT, "&Undo Cut\tCtrl+Z", before, after, before.size() + after.size()},
        {ID_EDIT_CLEAR, "&Undo Delete\tCtrl+Z", before, after, before.size() + after.size()},
        {ID_SOUND_TRIM_TO_SELECTION, "&Undo Trim to Selection\tCtrl+Z", inside, {}, inside.size()},
        {ID_SOUND_SILENCE, "&Undo Silence\tCtrl+Z", before, after, original.bytes.size()},
        {ID_SOUND_FADE_IN, "&Undo Fade In\tCtrl+Z", before, after, original.bytes.size()},
        {ID_SOUND_FADE_OUT, "&Undo Fade Out\tCtrl+Z", before, after, original.bytes.size()},
    };
    OpenSound(user);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.undo);
        EXPECT_FALSE(session.IsEnabled(row.command)) << "no selection yet";
        Waveform().SetSelection({kBegin, kEnd});
        ASSERT_TRUE(session.IsEnabled(row.command));
        session.Command(row.command);
        EXPECT_TRUE(session.prompts.messages.empty());
        EXPECT_EQ(Label(ID_EDIT_UNDO), row.undo);

        const Wave saved = SaveAs(folder / "saved.wav");
        EXPECT_EQ(saved.format.wFormatTag, WAVE_FORMAT_ALAW);
        ASSERT_EQ(saved.bytes.size(), row.size);
        EXPECT_EQ(Part(saved.bytes, 0, row.head.size()), row.head);
        EXPECT_EQ(Part(saved.bytes, saved.bytes.size() - row.tail.size(), saved.bytes.size()), row.tail);
        if (row.command == ID_SOUND_SILENCE) {
            EXPECT_EQ(Part(saved.bytes, kBegin, kEnd), Bytes(kEnd - kBegin, 0xD5));
        }
        if (row.command == ID_SOUND_FADE_IN || row.command == ID_SOUND_FADE_OUT) {
            const std::size_t quiet = row.command == ID_SOUND_FADE_IN ? kBegin : kEnd - 1;
            EXPECT_LE(std::abs(saved.samples[quiet]), 8);
            EXPECT_NE(Part(saved.bytes, kBegin, kEnd), inside);
        }

        session.Command(ID_EDIT_UNDO);
        EXPECT_EQ(SaveAs(folder / "undone.wav").bytes, original.bytes);
        Waveform().ClearSelection();
    }
}

// Copy in an A-law sound, paste into a linear one: the samples are the A-law
// ones decoded, put in at the position, and selected.
TEST_F(SelectionEditTest, PasteConvertsTheClipboardsSoundIntoTheDocumentsCoding)
{
    const fs::path alaw = WriteALawRamp(folder / "alaw.wav", 4000);
    const Wave source = ReadWave(alaw);
    OpenSound(alaw);
    Waveform().SetSelection({1000, 1800});
    session.Command(ID_EDIT_COPY);
    EXPECT_TRUE(session.prompts.messages.empty());

    const fs::path pcm = WriteRampWave(folder / "pcm.wav", 500);
    const Wave target = ReadWave(pcm);
    OpenSound(pcm);
    ViewTestAccess::PositionSlider(View())->SetValue(100);   // 800 frames in
    ASSERT_TRUE(session.IsEnabled(ID_EDIT_PASTE));
    session.Command(ID_EDIT_PASTE);
    EXPECT_EQ(Label(ID_EDIT_UNDO), "&Undo Paste\tCtrl+Z");
    EXPECT_EQ(Waveform().GetSelection(), (FrameRange{800, 1600}));

    const Wave saved = SaveAs(folder / "pasted.wav");
    EXPECT_EQ(saved.format.wFormatTag, WAVE_FORMAT_PCM);
    std::vector<std::int16_t> expected(target.samples.begin(), target.samples.begin() + 800);
    expected.insert(expected.end(), source.samples.begin() + 1000, source.samples.begin() + 1800);
    expected.insert(expected.end(), target.samples.begin() + 800, target.samples.end());
    EXPECT_EQ(saved.samples, expected);

    // Over a selection: it is replaced.
    Waveform().SetSelection({0, 1600});
    session.Command(ID_EDIT_PASTE);
    EXPECT_EQ(SaveAs(folder / "replaced.wav").samples.size(), 800u + target.samples.size() - 800u);
}

// What another program reads: a linear wave under "audio/wav" (and the
// program's own coding under its own format); and what it puts there is
// pasted.
TEST_F(SelectionEditTest, TheClipboardSpeaksWaveToOtherPrograms)
{
    const fs::path alaw = WriteALawRamp(folder / "alaw.wav", 4000);
    const Wave source = ReadWave(alaw);
    OpenSound(alaw);
    Waveform().SetSelection({100, 600});
    session.Command(ID_EDIT_COPY);

    auto read = [&](const char* name) {
        Bytes bytes;
        if (!wxTheClipboard->Open()) return bytes;
        wxCustomDataObject data{wxDataFormat(name)};
        if (wxTheClipboard->IsSupported(data.GetFormat()) && wxTheClipboard->GetData(data))
            bytes.assign(static_cast<const std::uint8_t*>(data.GetData()),
                         static_cast<const std::uint8_t*>(data.GetData()) + data.GetSize());
        wxTheClipboard->Close();
        return bytes;
    };
    const Bytes wav = read(kWaveClipFormats[0]);
    ASSERT_FALSE(wav.empty());
    WriteFile(folder / "other.wav", wav);
    const Wave linear = ReadWave(folder / "other.wav");
    EXPECT_EQ(linear.format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(linear.samples, std::vector<std::int16_t>(source.samples.begin() + 100, source.samples.begin() + 600));
    const Bytes own = read(kSoundClipFormat);
    WriteFile(folder / "own.wav", own);
    EXPECT_EQ(ReadWave(folder / "own.wav").bytes, Part(source.bytes, 100, 600)) << "the A-law bytes themselves";

    // Text on the clipboard: nothing to paste.
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("words"));
    wxTheClipboard->Close();
    EXPECT_TRUE(session.WaitFor([&] { return !session.IsEnabled(ID_EDIT_PASTE); }));

    // Another program's wave: only "audio/x-wav" on offer.
    const fs::path theirs = WriteRampWave(folder / "theirs.wav", 50);
    const std::string theirBytes = gui::ReadBytes(theirs);
    ASSERT_TRUE(wxTheClipboard->Open());
    auto* offer = new wxCustomDataObject(wxDataFormat(kWaveClipFormats[1]));
    offer->SetData(theirBytes.size(), theirBytes.data());
    wxTheClipboard->SetData(offer);
    wxTheClipboard->Close();
    Waveform().ClearSelection();
    ViewTestAccess::PositionSlider(View())->SetValue(0);
    EXPECT_TRUE(session.WaitFor([&] { return session.IsEnabled(ID_EDIT_PASTE); }));
    session.Command(ID_EDIT_PASTE);
    const Wave saved = SaveAs(folder / "saved.wav");
    ASSERT_EQ(saved.samples.size(), source.samples.size() + 400);
    const Wave ramp = ReadWave(theirs);
    for (std::size_t i = 0; i < 400; ++i)
        ASSERT_EQ(saved.bytes[i], LinearToALaw(ramp.samples[i])) << "sample " << i << " in A-law";
    EXPECT_EQ(Part(saved.bytes, 400, saved.bytes.size()), source.bytes);
}

TEST_F(SelectionEditTest, SelectAllAndTheCommandsWaitWhilePlaying)
{
    OpenSound(gui::WriteToneWave(folder / "tone.wav", 3.0));
    wxToolBar* toolbar = session.Frame()->GetToolBar();
    ASSERT_TRUE(toolbar);
    session.Pump();
    EXPECT_FALSE(toolbar->GetToolEnabled(ID_EDIT_CUT));
    EXPECT_FALSE(toolbar->GetToolEnabled(ID_EDIT_COPY));
    session.Command(ID_EDIT_SELECT_ALL);
    EXPECT_EQ(Waveform().GetSelection(), (FrameRange{0, Waveform().GetFrames()}));
    EXPECT_TRUE(session.IsEnabled(ID_EDIT_CUT));
    // The toolbar's buttons follow at the next idle pass.
    EXPECT_TRUE(session.WaitFor([&] { return toolbar->GetToolEnabled(ID_EDIT_CUT) && toolbar->GetToolEnabled(ID_EDIT_COPY); }));
    session.Command(ID_EDIT_COPY);
    EXPECT_TRUE(session.WaitFor([&] { return toolbar->GetToolEnabled(ID_EDIT_PASTE); }));
    session.Command(ID_SOUND_PLAY);
    ASSERT_TRUE(session.WaitFor([] { return Ask("status snd mode") == kMciModePlaying; }));
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_CLEAR, ID_SOUND_SILENCE, ID_SOUND_FADE_IN})
        EXPECT_FALSE(session.IsEnabled(id)) << id;
    session.Command(ID_EDIT_CLEAR);
    EXPECT_EQ(Waveform().GetFrames(), 3u * kRate) << "nothing cut while it plays";
    session.Command(ID_SOUND_STOP);
}

// Trim Silence: the margin asked (and remembered), the part to keep selected
// while the user is asked, then cut with a fade at each cut.
TEST_F(SelectionEditTest, TrimSilenceSelectsWhatStaysThenCutsToTheMargin)
{
    // A second of faint noise, a second of speech-loud tone, a second of noise.
    std::vector<std::int16_t> samples(3 * kRate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool loud = i >= std::size_t(kRate) && i < 2u * kRate;
        samples[i] = static_cast<std::int16_t>(loud ? 8000 * std::sin(2 * M_PI * 440 * i / kRate) : (i * 7919 % 41) - 20);
    }
    std::optional<Block> block = Block::Allocate(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) (*block)[i] = LinearToALaw(samples[i]);
    const fs::path user = folder / "take.wav";
    ASSERT_NE(WriteWaveFile(user.string(), WAVE_FORMAT_ALAW, *block), 0);
    const Wave original = ReadWave(user);
    OpenSound(user);

    int asked = -1;
    session.prompts.onModal = [&](wxDialog& dialog) {
        auto& trim = dynamic_cast<CTrimSilenceDlg&>(dialog);
        asked = trim.GetMarginMs();
        trim.SetMarginMs(100);
        return static_cast<int>(wxID_OK);
    };
    FrameRange shown;
    session.prompts.messageAnswers = {wxNO};
    session.Command(ID_SOUND_TRIM_SILENCE);
    EXPECT_EQ(asked, 200) << "the default margin";
    shown = Waveform().GetSelection();
    EXPECT_NEAR(double(shown.begin), kRate - 800.0, 160) << "a tenth of a second before the speech";
    EXPECT_NEAR(double(shown.end), 2.0 * kRate + 800, 160);
    EXPECT_EQ(Doc().GetWorkPath(), user.string()) << "No: nothing cut";

    session.prompts.onModal = [&](wxDialog& dialog) {
        asked = dynamic_cast<CTrimSilenceDlg&>(dialog).GetMarginMs();
        return static_cast<int>(wxID_OK);
    };
    session.prompts.messageAnswers = {wxYES};
    session.Command(ID_SOUND_TRIM_SILENCE);
    EXPECT_EQ(asked, 100) << "the margin is remembered";
    EXPECT_EQ(Label(ID_EDIT_UNDO), "&Undo Trim Silence\tCtrl+Z");
    const Wave saved = SaveAs(folder / "trimmed.wav");
    EXPECT_EQ(saved.format.wFormatTag, WAVE_FORMAT_ALAW);
    ASSERT_EQ(saved.bytes.size(), shown.Length());
    const std::size_t fade = 80;   // 10 ms
    EXPECT_LE(std::abs(saved.samples.front()), 8);
    EXPECT_EQ(Part(saved.bytes, fade, saved.bytes.size() - fade), Part(original.bytes, shown.begin + fade, shown.end - fade));
}

// A new document has no sound: the pasted one becomes it, in its own coding.
TEST_F(SelectionEditTest, PasteIntoANewDocumentGivesItTheClipboardsSound)
{
    const fs::path alaw = WriteALawRamp(folder / "alaw.wav", 4000);
    const Wave source = ReadWave(alaw);
    OpenSound(alaw);
    Waveform().SetSelection({500, 1500});
    session.Command(ID_EDIT_COPY);
    session.Command(ID_FILE_NEW);
    ASSERT_TRUE(Doc().GetWorkPath().empty());
    ASSERT_TRUE(session.IsEnabled(ID_EDIT_PASTE));
    session.Command(ID_EDIT_PASTE);
    const Wave saved = SaveAs(folder / "new.wav");
    EXPECT_EQ(saved.format.wFormatTag, WAVE_FORMAT_ALAW);
    EXPECT_EQ(saved.bytes, Part(source.bytes, 500, 1500));
    EXPECT_EQ(Waveform().GetSelection(), (FrameRange{0, 1000}));
}
