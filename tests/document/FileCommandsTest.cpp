// Import, Export and Convert in the running application: the law an import
// takes from its name, the working copy it reuses, the name Export proposes
// and the bytes it writes, Convert through the chooser, the enabling rules
// and the format pane.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/SoundFiles.h"
#include "document/FormatChooser.h"
#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "res/Resource.h"
#include "tests/gui/GuiHarness.h"
#include "view/PelorandView.h"

namespace fs = std::filesystem;

namespace {

// Mirrors the bits of a byte: bit 0 goes to bit 7, bit 1 to bit 6 and so on. 0xD5, or 11010101,
// becomes 10101011, or 0xAB. Applied twice it gives the byte back.
std::uint8_t Reversed(std::uint8_t byte)
{
    std::uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (byte & (1u << bit)) out |= static_cast<std::uint8_t>(0x80u >> bit);
    return out;
}

// Mirrors each byte and leaves the order of the bytes alone. As the mirroring undoes itself, the
// same function describes what Import and what Export do to the sound data.
std::string Reversed(const std::string& bytes)
{
    std::string out = bytes;
    for (char& c : out) c = static_cast<char>(Reversed(static_cast<std::uint8_t>(c)));
    return out;
}

// Every byte value, `rounds` times: a raw file whose every code shows.
std::string RawPattern(int rounds)
{
    // One round is 256 bytes, which as G.711 at 8000 bytes a second lasts 32 ms. The expected
    // lengths follow from that: 4 rounds give 128 ms and 8 rounds give 256 ms.
    std::string bytes;
    for (int r = 0; r < rounds; ++r)
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

// Makes the folders on the way as well, which names such as in.ulw/plain need. Existing content is
// replaced. The stream is a temporary that closes at the end of its statement, so the bytes are
// written out before the path is returned.
fs::path WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Compared before and after a command, the set shows files that were added or left out, but not a
// change of content. Tests that care about content compare the bytes separately.
std::set<fs::path> FilesIn(const fs::path& folder)
{
    std::set<fs::path> files;
    // The recovery record is bookkeeping, made anew as the document changes.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".PelRecord-", 0) != 0) files.insert(entry.path());
    return files;
}

// GetDefaultFormat writes into its argument; returning the result by value lets it stand directly
// inside an expectation.
WAVEFORMATEX DefaultFormat(int tag)
{
    WAVEFORMATEX format;
    GetDefaultFormat(format, tag);
    return format;
}

// The path is converted as UTF-8, so a name with other than ASCII letters does not depend on the
// locale.
wxString Path(const fs::path& path) { return wxString::FromUTF8(path.string()); }

// The dialogs run inside the command that opens them, so the helpers put their answers in place
// first and send the command last. Import queues plain answers, while Convert needs a hook because
// it has to work on the chooser itself.
class FileCommandsTest : public gui::AppTest {
protected:
    // A failed ASSERT in here leaves only this method, and the calling test goes on. If the
    // document is modified, the caller has to queue the answer to the save question beforehand.
    void Open(const fs::path& path)
    {
        OpenThroughDialog(path);
        ASSERT_EQ(Doc().GetPathName(), path.string());
    }
    // Import of `path`; a modified document is asked first and answered No.
    void Import(const fs::path& path)
    {
        // Queued only if the question will come. An answer left over could be taken by a later
        // question.
        if (Doc().IsModified()) session.prompts.messageAnswers.push_back(wxNO);
        session.prompts.fileAnswers.push_back(Path(path));
        session.Command(ID_FILE_IMPORT);
    }
    // Convert, choosing `format` in the chooser.
    void Convert(const WAVEFORMATEX& format)
    {
        // The hook receives the chooser while it is being shown, and the value it returns becomes
        // the result of the dialog.
        session.prompts.onModal = [format](wxDialog& dialog) {
            // Casting to a reference throws if another dialog comes up, so a wrong dialog cannot
            // pass for the chooser.
            auto& chooser = dynamic_cast<CFormatChooserDlg&>(dialog);
            EXPECT_TRUE(chooser.SelectFormat(format));
            return static_cast<int>(wxID_OK);
        };
        session.Command(ID_FILE_CONVERT);
        // Taken away again so that later dialogs do not meet it.
        // ConvertCancelledOrToTheSameFormatChangesNothing relies on this when it sends the command
        // without a hook and expects a cancelled chooser.
        session.prompts.onModal = nullptr;
    }
    // An edit as Record makes it: a new working copy, modified.
    std::string Edit()
    {
        // The name is fixed, so a second edit would write over the first. The tests call this once
        // per started application.
        const fs::path copy = gui::TempFolder() / "edit.wav";
        gui::WriteToneWave(copy, 0.5);
        Doc().SetWorkFile(copy.string());
        Doc().SetModifiedFlag(true);
        return copy.string();
    }
    wxString Pane() { return session.PaneText(ID_INDICATOR_FORMAT); }
};

}  // namespace

// The cases run on one document. Each import leaves it modified, so from the second case on Import
// also has to answer the save question with No.
TEST_F(FileCommandsTest, ImportTakesTheLawFromTheExtensionAndMakesAnUnsavedSound)
{
    const std::string raw = RawPattern(4);   // 1024 bytes: 128 ms
    struct Case {
        const char* name;
        int law;
    };
    // Only the extension ulw, in upper or lower case, gives mu-law. Other names get A-law, with or
    // without an extension.
    const Case cases[] = {
        {"x.alw", WAVE_FORMAT_ALAW},
        {"x.ULW", WAVE_FORMAT_MULAW},
        {"x.raw", WAVE_FORMAT_ALAW},
        {"no extension", WAVE_FORMAT_ALAW},
        {"in.ulw/plain", WAVE_FORMAT_ALAW},   // the dot belongs to the folder
        {"y.Ulw", WAVE_FORMAT_MULAW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = WriteFile(folder / c.name, raw);
        session.prompts.Clear();
        Import(source);

        EXPECT_EQ(Doc().GetFormat(), DefaultFormat(c.law));
        // The sound belongs to no file yet. The title therefore falls back to Sound, and the
        // modified flag makes sure the user is asked before it is dropped.
        EXPECT_TRUE(Doc().GetPathName().empty());
        EXPECT_EQ(Doc().GetTitle(), "Sound");
        EXPECT_EQ(session.Frame()->GetTitle(), "Sound - Pelorand");
        EXPECT_TRUE(Doc().IsModified());
        const std::string work = Doc().GetWorkFile();
        ASSERT_FALSE(work.empty());
        EXPECT_EQ(fs::path(work).parent_path(), gui::TempFolder());
        // The working copy is the user's alone, whoever may read the source.
        EXPECT_EQ(fs::status(work).permissions() & fs::perms::all, fs::perms(0600));
        // The header is read back from disk, so that the file and the document's idea of its
        // format are checked against each other.
        WAVEFORMATEX written;
        EXPECT_EQ(ReadWaveFormat(work, &written), c.law);
        EXPECT_EQ(written, Doc().GetFormat());
        const auto data = ReadWaveData(work);
        ASSERT_TRUE(data);
        // Wave data holds each code with its bits in the opposite order to the raw file: a raw
        // 0x01 is stored as 0x80. The pattern contains all 256 values, so a single wrong one would
        // show.
        EXPECT_EQ(std::string(data->bytes().begin(), data->bytes().end()), Reversed(raw));
        if (session.View()->CanPlay()) {
            EXPECT_EQ(session.View()->GetLength(), 128u);
        }
    }

    // The prompts were cleared in each pass, so this is the request of the last import.
    ASSERT_FALSE(session.prompts.fileRequests.empty());
    const FileDialogRequest& request = session.prompts.fileRequests.back();
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.title, "Import");
    EXPECT_EQ(request.defaultExt, "wav");
    EXPECT_TRUE(request.fileName.empty());
    EXPECT_EQ(request.filter, "G.711 A-law files (*.alw)|*.alw|G.711 u-law files (*.ulw)|*.ulw");
    // The dialog itself does not insist that the file exists, so a missing name can reach Import.
    // ImportThatEndsEarlyChangesNothing covers that.
    EXPECT_EQ(request.style & (wxFD_OVERWRITE_PROMPT | wxFD_FILE_MUST_EXIST), 0);
}

TEST_F(FileCommandsTest, ImportOverUnsavedEditsAnsweredNoTakesTheWorkingCopysFile)
{
    const fs::path wave = gui::WriteToneWave(folder / "voice.wav", 1.0);
    const std::string waveBytes = gui::ReadBytes(wave);
    Open(wave);
    const std::string work = Edit();
    // Taken after the edit, so that edit.wav is part of the set. If the set is the same
    // afterwards, the import neither added a second file nor left one behind.
    const auto tempBefore = FilesIn(gui::TempFolder());
    const std::string raw = RawPattern(8);
    const fs::path source = WriteFile(folder / "call.ulw", raw);
    session.prompts.Clear();

    Import(source);
    // Import asks about the edits before it shows the file dialog, the reverse of what Open does.
    EXPECT_EQ(session.prompts.order, (std::vector<std::string>{"message", "file"}));
    EXPECT_EQ(Doc().GetWorkFile(), work);
    EXPECT_EQ(FilesIn(gui::TempFolder()), tempBefore);
    // The path is the same, but the file that held PCM now holds mu-law.
    EXPECT_EQ(ReadWaveFormat(work), WAVE_FORMAT_MULAW);
    EXPECT_EQ(Doc().GetFormat(), DefaultFormat(WAVE_FORMAT_MULAW));
    EXPECT_TRUE(Doc().GetPathName().empty());
    EXPECT_EQ(Doc().GetTitle(), "Sound");
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(gui::ReadBytes(wave), waveBytes);
    if (session.View()->CanPlay()) {
        EXPECT_EQ(session.View()->GetLength(), 256u);
    }
}

// The cases stop at different points: at the save question, in the file dialog, and at the file,
// which is missing or empty. None of them may touch the document, its working copy or the temp
// folder.
TEST_F(FileCommandsTest, ImportThatEndsEarlyChangesNothing)
{
    const fs::path wave = gui::WriteToneWave(folder / "voice.wav", 1.0);
    const fs::path empty = WriteFile(folder / "empty.alw", "");
    struct Case {
        const char* name;
        bool edited;
        // The answers to the save question. Their number is also the number of messages expected.
        std::vector<int> answers;
        // Without a value the dialog is cancelled; otherwise this is the chosen file.
        std::optional<wxString> file;
    };
    const std::vector<Case> cases = {
        {"save question cancelled", true, {wxCANCEL}, std::nullopt},
        {"dialog cancelled", false, {}, std::nullopt},
        {"dialog cancelled after No", true, {wxNO}, std::nullopt},
        {"missing file", false, {}, Path(folder / "missing.alw")},
        {"empty file", false, {}, Path(empty)},
        {"missing file over edits", true, {wxNO}, Path(folder / "missing.ulw")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh start keeps the edit of one case from bringing up the save question in the next,
        // where no answer may be queued.
        session.Stop();
        ASSERT_TRUE(session.Start());
        Open(wave);
        const std::string work = c.edited ? Edit() : std::string();
        const std::string workBytes = c.edited ? gui::ReadBytes(work) : std::string();
        const auto tempBefore = FilesIn(gui::TempFolder());
        const auto format = Doc().GetFormat();
        session.prompts.Clear();
        for (int answer : c.answers) session.prompts.messageAnswers.push_back(answer);
        // When the question itself is cancelled the file dialog does not come up, so an answer for
        // it would stay in the queue.
        if (c.answers != std::vector<int>{wxCANCEL}) session.prompts.fileAnswers.push_back(c.file);

        session.Command(ID_FILE_IMPORT);
        // A missing or empty file ends the import silently, without a message of its own.
        EXPECT_EQ(session.prompts.messages.size(), c.answers.size());   // only the question
        EXPECT_EQ(Doc().GetPathName(), wave.string());
        // For the unedited cases the expected name is empty: the failed import must not leave a
        // working copy behind.
        EXPECT_EQ(Doc().GetWorkFile(), work);
        EXPECT_EQ(Doc().GetFormat(), format);
        EXPECT_EQ(Doc().IsModified(), c.edited);
        EXPECT_EQ(FilesIn(gui::TempFolder()), tempBefore);
        if (c.edited) {
            EXPECT_EQ(gui::ReadBytes(work), workBytes);
        }
    }
}

TEST_F(FileCommandsTest, ExportProposesTheLawsNameAndWritesTheRawBytes)
{
    // An imported mu-law sound: "Sound.ulw", and the raw bytes come back.
    const std::string raw = RawPattern(3);
    Import(WriteFile(folder / "in.ulw", raw));
    const std::string work = Doc().GetWorkFile();
    const fs::path out = folder / "out.ulw";
    session.prompts.Clear();
    session.prompts.fileAnswers.push_back(Path(out));
    session.Command(ID_FILE_EXPORT);
    ASSERT_EQ(session.prompts.fileRequests.size(), 1u);
    const FileDialogRequest& request = session.prompts.fileRequests[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.title, "Export");
    EXPECT_EQ(request.fileName, "Sound.ulw");
    EXPECT_EQ(request.defaultExt, "ulw");
    EXPECT_EQ(request.filter, "G.711 u-law files (*.ulw)|*.ulw|All Files (*.*)|*");
    EXPECT_TRUE(request.style & wxFD_OVERWRITE_PROMPT);
    // Import mirrored the bits and Export mirrors them back, so the file equals the raw bytes that
    // went in.
    EXPECT_EQ(gui::ReadBytes(out), raw);
    EXPECT_TRUE(session.prompts.messages.empty());
    EXPECT_EQ(Doc().GetWorkFile(), work);   // the document does not change
    EXPECT_TRUE(Doc().IsModified());

    // A-law wave files by name: the extension is replaced, the folder dropped,
    // and an existing target is replaced.
    struct Case {
        const char* file;
        const char* proposed;
    };
    const Case cases[] = {
        {"voice.wav", "voice.alw"},
        {"my.voice.wav", "my.voice.alw"},
        {"a.b/voice", "voice.alw"},   // a dot in the folder only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path wave = gui::WriteToneWave(folder / c.file, 0.25, WAVE_FORMAT_ALAW);
        session.prompts.Clear();
        // Needed for the first case, where the imported sound is still unsaved. The later cases
        // start from an unmodified document.
        session.prompts.messageAnswers.push_back(wxNO);
        Open(wave);
        // The third case proposes voice.alw again, like the first. Writing old content each time
        // keeps an earlier export from passing for the current one.
        const fs::path target = WriteFile(folder / c.proposed, "old content that is longer than nothing");
        session.prompts.fileAnswers.push_back(Path(target));
        session.Command(ID_FILE_EXPORT);
        // Open has recorded a request too, so the one for Export is the second.
        ASSERT_EQ(session.prompts.fileRequests.size(), 2u);
        EXPECT_EQ(session.prompts.fileRequests[1].fileName, c.proposed);
        EXPECT_EQ(session.prompts.fileRequests[1].filter, "G.711 A-law files (*.alw)|*.alw|All Files (*.*)|*");
        // A quarter of a second of A-law is 2000 bytes. The tone file holds 0xD5 in each of them,
        // and with the bits mirrored that is 0xAB.
        EXPECT_EQ(gui::ReadBytes(target), std::string(2000, static_cast<char>(Reversed(0xD5))));
        EXPECT_FALSE(Doc().IsModified());
    }

    // Cancelled: nothing is written.
    WriteFile(folder / "voice.alw", "kept");
    session.prompts.Clear();
    // An answer without a value stands for Cancel.
    session.prompts.fileAnswers.push_back(std::nullopt);
    session.Command(ID_FILE_EXPORT);
    EXPECT_EQ(session.prompts.fileRequests.size(), 1u);
    EXPECT_EQ(gui::ReadBytes(folder / "voice.alw"), "kept");
}

TEST_F(FileCommandsTest, ConvertToEachFormatShowsItInThePane)
{
    // Three channels are a format the chooser does not list, so its first selection has to be a
    // substitute.
    Open(gui::WriteToneWave(folder / "three.wav", 0.5, WAVE_FORMAT_ALAW, 8000, 3));
    EXPECT_EQ(Pane(), "CCITT A-Law, 8000 Hz 8 bit 3 channels");

    // The chooser starts on the nearest listed format and knows its document.
    WAVEFORMATEX initial;
    CPelorandDoc* chooserDoc = nullptr;
    // Looks at the chooser while it is open and then cancels it, so that the document stays as it
    // is. The hook remains in place until Convert sets its own.
    session.prompts.onModal = [&](wxDialog& dialog) {
        initial = dynamic_cast<CFormatChooserDlg&>(dialog).GetSelectedFormat();
        chooserDoc = GetChooserDocument();
        return static_cast<int>(wxID_CANCEL);
    };
    session.Command(ID_FILE_CONVERT);
    // Three-channel A-law leads to the default A-law format: the law is kept and the channels are
    // given up.
    EXPECT_EQ(initial, DefaultFormat(WAVE_FORMAT_ALAW));
    EXPECT_EQ(chooserDoc, &Doc());
    // The chooser's document is known only while the dialog is open; afterwards the pointer is
    // null again.
    EXPECT_EQ(GetChooserDocument(), nullptr);
    EXPECT_EQ(session.prompts.dialogTitles, std::vector<wxString>{kChooserTitle});
    EXPECT_FALSE(Doc().IsModified());

    const fs::path mono = gui::WriteToneWave(folder / "mono.wav", 0.5, WAVE_FORMAT_ALAW);
    fs::permissions(mono, fs::perms(0644));
    const std::string monoBytes = gui::ReadBytes(mono);
    Open(mono);

    struct Step {
        int tag;
        const char* pane;
    };
    // Each step starts from the result of the one before. Only the first converts from mono.wav;
    // after that the working copy is read and then replaced under the same name.
    const Step steps[] = {
        {WAVE_FORMAT_PCM, "PCM, 8000 Hz 16 bit mono"},
        {WAVE_FORMAT_MULAW, "CCITT u-Law, 8000 Hz 8 bit mono"},
        {WAVE_FORMAT_ALAW, "CCITT A-Law, 8000 Hz 8 bit mono"},
        {WAVE_FORMAT_PCM, "PCM, 8000 Hz 16 bit mono"},
    };
    std::string work;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pane);
        WAVEFORMATEX target;
        if (step.tag == WAVE_FORMAT_PCM) {
            target.wFormatTag = WAVE_FORMAT_PCM;
            target.nChannels = 1;
            target.nSamplesPerSec = 8000;
            target.wBitsPerSample = 16;
        } else {
            target = DefaultFormat(step.tag);
        }
        Convert(target);
        EXPECT_EQ(Pane(), step.pane);
        // The name is not known before the first conversion, so it is noted there and the later
        // steps are held to it.
        if (work.empty()) work = Doc().GetWorkFile();
        EXPECT_EQ(Doc().GetWorkFile(), work);   // later conversions reuse the working copy
        EXPECT_EQ(fs::path(work).parent_path(), gui::TempFolder());
        WAVEFORMATEX written;
        EXPECT_EQ(ReadWaveFormat(work, &written), step.tag);
        EXPECT_EQ(Doc().GetFormat(), written);
        EXPECT_TRUE(Doc().IsModified());
        EXPECT_EQ(Doc().GetPathName(), mono.string());
        EXPECT_EQ(gui::ReadBytes(mono), monoBytes);   // never converted in place
        if (session.View()->CanPlay()) {
            // Half a second is 4000 samples, of two bytes each in PCM and one in G.711. The length
            // therefore stays 500 ms through each conversion.
            EXPECT_EQ(session.View()->GetLength(), 500u);
        }
    }
    EXPECT_TRUE(session.prompts.messages.empty());
}

TEST_F(FileCommandsTest, ConvertCancelledOrToTheSameFormatChangesNothing)
{
    const fs::path wave = gui::WriteToneWave(folder / "voice.wav", 0.5);
    for (bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "saved file");
        session.Stop();
        ASSERT_TRUE(session.Start());
        Open(wave);
        const std::string work = edited ? Edit() : std::string();
        // The work path is the working copy after an edit and the saved file otherwise, so one
        // comparison serves both passes.
        const std::string bytes = gui::ReadBytes(Doc().GetWorkPath());
        const auto tempBefore = FilesIn(gui::TempFolder());
        session.prompts.Clear();

        session.Command(ID_FILE_CONVERT);   // the chooser is cancelled
        Convert(Doc().GetFormat());               // the format the sound has
        // Both choosers must really have come up, or an unchanged document would prove nothing.
        EXPECT_EQ(session.prompts.dialogTitles.size(), 2u);
        EXPECT_TRUE(session.prompts.messages.empty());
        // For the saved file this is empty: choosing the format it already has must not create a
        // working copy.
        EXPECT_EQ(Doc().GetWorkFile(), work);
        EXPECT_EQ(Doc().IsModified(), edited);
        EXPECT_EQ(Doc().GetFormat().wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(gui::ReadBytes(Doc().GetWorkPath()), bytes);
        EXPECT_EQ(FilesIn(gui::TempFolder()), tempBefore);
    }
}

TEST_F(FileCommandsTest, FileCommandsFollowTheSoundAndTheRecording)
{
    struct Row {
        const char* name;
        int tag;
        const char* pane;
    };
    const Row rows[] = {
        {"no sound", 0, ""},
        {"PCM", WAVE_FORMAT_PCM, "PCM, 8000 Hz 16 bit mono"},
        {"A-law", WAVE_FORMAT_ALAW, "CCITT A-Law, 8000 Hz 8 bit mono"},
        {"mu-law", WAVE_FORMAT_MULAW, "CCITT u-Law, 8000 Hz 8 bit mono"},
    };
    for (const Row& row : rows) {
        // The first row uses the document as the application starts with it. The others open a
        // file over the one before, which brings up no question because nothing has been edited.
        if (row.tag != 0) {
            session.prompts.Clear();
            Open(gui::WriteToneWave(folder / (std::string(row.name) + ".wav"), 0.25, row.tag));
        }
        for (bool recording : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (recording ? ", recording" : ""));
            Doc().SetRecording(recording);
            for (int id : {ID_FILE_IMPORT, ID_FILE_NEW, ID_FILE_OPEN, ID_APP_EXIT})
                EXPECT_EQ(session.IsEnabled(id), !recording) << id;
            for (int id : {ID_FILE_CONVERT, ID_FILE_SAVE, ID_FILE_SAVE_AS})
                EXPECT_EQ(session.IsEnabled(id), !recording && row.tag != 0) << id;
            // Export asks for more than Save does: the sound has to be A-law or mu-law. The PCM
            // row can therefore be saved and converted, but not exported.
            EXPECT_EQ(session.IsEnabled(ID_FILE_EXPORT),
                      !recording && (row.tag == WAVE_FORMAT_ALAW || row.tag == WAVE_FORMAT_MULAW));
            const gui::CommandState pane = session.State(ID_INDICATOR_FORMAT);
            // The pane stays enabled even without a sound and during a recording; with no sound
            // only its text is empty.
            EXPECT_TRUE(pane.enabled);
            EXPECT_EQ(Pane(), row.pane);
            // Open is disabled during a recording, so the flag has to be cleared before the next
            // row opens its file.
            Doc().SetRecording(false);
        }
    }

    // Export of a PCM sound, even when sent, asks nothing and writes nothing.
    Open(gui::WriteToneWave(folder / "pcm.wav", 0.25));
    // Forgets the dialog that Open used, so that the empty list below speaks for Export alone.
    session.prompts.Clear();
    session.Command(ID_FILE_EXPORT);
    EXPECT_TRUE(session.prompts.order.empty());
}
