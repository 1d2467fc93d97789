// The file dialog that remembers folders: how a profile value is read and
// written, and, in the running application, which folder and filter Import
// and Export open with and what they leave in the profile.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include <gtk/gtk.h>

#include <wx/filedlg.h>

#include "document/FileDialogFilters.h"
#include "document/PelorandDoc.h"
#include "document/Profile.h"
#include "document/SoundFileDialog.h"
#include "res/Resource.h"
#include "tests/gui/GuiHarness.h"

namespace fs = std::filesystem;
using gui::AppSession;

namespace {

wxString Path(const fs::path& path) { return wxString::FromUTF8(path.string()); }

fs::path WriteRaw(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(800, '\x55');
    return path;
}

// The scripted dialogs, where the user also picks a filter (0-based).
class FilterPickingPrompts final : public IUserPrompts {
public:
    explicit FilterPickingPrompts(gui::ScriptedPrompts& inner) : m_inner(inner) {}
    std::deque<int> picks;

    int ShowMessage(const wxString& text, long style) override { return m_inner.ShowMessage(text, style); }
    bool ChooseFile(FileDialogRequest& request) override
    {
        const bool chosen = m_inner.ChooseFile(request);
        if (chosen && !picks.empty()) {
            request.filterIndex = picks.front();
            picks.pop_front();
        }
        return chosen;
    }
    int RunModal(wxDialog& dialog) override { return m_inner.RunModal(dialog); }

private:
    gui::ScriptedPrompts& m_inner;
};

}  // namespace

TEST(SoundFileDialogSettings, ValuesAreReadUpToTheFirstCommaAndWrittenBack)
{
    gui::RemoveProfile();
    OpenProfileStore();
    struct Case {
        const char* value;
        int index;
        const char* folder;
    };
    const Case cases[] = {
        {"2,/home/u/Raw", 2, "/home/u/Raw"},
        {"1,/a,b/c,d", 1, "/a,b/c,d"},   // only the first comma separates
        {"3", 3, ""},                    // no comma: no folder
        {"x,/a", 0, "/a"},
        {",/a", 0, "/a"},
        {"-1,/a", -1, "/a"},
        {"12abc,/a", 12, "/a"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteProfileString("ImportFile", c.value);
        CSoundFileDialog dialog(true);
        dialog.LoadSettings("ImportFile");
        EXPECT_EQ(dialog.m_nFilterIndex, c.index);
        EXPECT_EQ(dialog.m_strFolder, c.folder);
    }
    CSoundFileDialog missing(true);
    missing.m_nFilterIndex = 5;
    missing.m_strFolder = "/old";
    missing.LoadSettings("NoSuchValue");
    EXPECT_EQ(missing.m_nFilterIndex, 0);
    EXPECT_TRUE(missing.m_strFolder.empty());

    // Written as "%d,%s" with the dialog's selected filter, read back whole.
    CSoundFileDialog writer(false, "alw", "x.alw", 0, "A|*.alw|All|*.*||");
    writer.m_strFolder = "/tmp/with,comma";
    writer.SaveSettings("ExportFile");
    EXPECT_EQ(GetProfileString("ExportFile"), "1,/tmp/with,comma");
    CSoundFileDialog reader(false);
    reader.LoadSettings("ExportFile");
    EXPECT_EQ(reader.m_strFolder, "/tmp/with,comma");
    CloseProfileStore();
}

TEST(SoundFileDialogSettings, FiltersAndFoldersInTheDialogsForm)
{
    struct FilterCase {
        const char* classic;
        const char* dialog;
    };
    const FilterCase filters[] = {
        {"G.711 A-law files (*.alw)|*.alw|All Files (*.*)|*.*||", "G.711 A-law files (*.alw)|*.alw|All Files (*.*)|*"},
        {"Both|*.alw;*.ulw||", "Both|*.alw;*.ulw"},
        {"", ""},
    };
    for (const FilterCase& c : filters) EXPECT_EQ(CSoundFileDialog::ToDialogFilter(c.classic), c.dialog) << c.classic;

    struct FolderCase {
        const char* path;
        const char* folder;
    };
    const FolderCase folders[] = {
        {"/home/u/x.alw", "/home/u"},
        {"/x.alw", "/"},   // the root stays a folder
        {"/a,b/x", "/a,b"},
        {"x.alw", "x.alw"},
    };
    for (const FolderCase& c : folders) EXPECT_EQ(CSoundFileDialog::FolderOfChoice(c.path), c.folder) << c.path;
}

class SoundFileDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = gui::MakeFolder("dialogs");
        gui::RemoveProfile();
        Start();
    }
    void TearDown() override { session.Stop(); }

    void Start()
    {
        ASSERT_TRUE(session.Start());
        session.prompts.Clear();
        SetPrompts(&picking);
    }
    CPelorandDoc& Doc() { return *session.Doc(); }

    // Runs `command` answering the file dialog with `path` (nullopt: cancel)
    // and returns what the dialog was asked for.
    FileDialogRequest Run(int command, std::optional<fs::path> path, std::optional<int> filter = std::nullopt)
    {
        session.prompts.Clear();
        if (Doc().IsModified()) session.prompts.messageAnswers.push_back(wxNO);
        session.prompts.fileAnswers.push_back(path ? std::optional<wxString>(Path(*path)) : std::nullopt);
        if (filter) picking.picks.push_back(*filter);
        session.Command(command);
        EXPECT_EQ(session.prompts.fileRequests.size(), 1u);
        return session.prompts.fileRequests.empty() ? FileDialogRequest{} : session.prompts.fileRequests[0];
    }
    wxString Value(const char* key) { return GetProfileString(key); }

    AppSession& session = AppSession::Get();
    FilterPickingPrompts picking{session.prompts};
    fs::path folder;
};

TEST_F(SoundFileDialogTest, EachCommandOpensWhereItLastFoundOrPutAFile)
{
    const fs::path a = folder / "a";
    const fs::path b = folder / "b";
    const fs::path raw = WriteRaw(a / "x.ulw");
    fs::create_directories(b);

    // First Import: the platform's folder; "File" and "ImportFile" written.
    FileDialogRequest request = Run(ID_FILE_IMPORT, raw, 1);
    EXPECT_TRUE(request.folder.empty());
    EXPECT_EQ(request.filterIndex, 0);
    EXPECT_EQ(Value("File"), "2," + Path(a));
    EXPECT_EQ(Value("ImportFile"), "2," + Path(a));
    EXPECT_TRUE(Value("ExportFile").empty());

    // First Export starts from the generic entry and writes it.
    request = Run(ID_FILE_EXPORT, b / "out.ulw");
    EXPECT_EQ(request.folder, Path(a));
    EXPECT_EQ(request.filterIndex, 1);   // the generic entry's filter
    EXPECT_EQ(Value("ExportFile"), "2," + Path(b));
    EXPECT_EQ(Value("File"), "2," + Path(b));
    EXPECT_TRUE(fs::exists(b / "out.ulw"));

    // Later uses open in their own folder with their own filter and leave
    // the generic entry alone, also after a restart.
    session.Stop();
    Start();
    request = Run(ID_FILE_IMPORT, raw, 0);
    EXPECT_EQ(request.folder, Path(a));
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(Value("ImportFile"), "1," + Path(a));
    EXPECT_EQ(Value("File"), "2," + Path(b));

    // Cancelling writes nothing.
    request = Run(ID_FILE_EXPORT, std::nullopt);
    EXPECT_EQ(request.folder, Path(b));
    EXPECT_EQ(Value("ExportFile"), "2," + Path(b));
    EXPECT_EQ(Value("File"), "2," + Path(b));
}

TEST_F(SoundFileDialogTest, AFolderWithACommaIsRemembered)
{
    const fs::path odd = folder / "calls, old";
    const fs::path raw = WriteRaw(odd / "x.alw");
    Run(ID_FILE_IMPORT, raw);
    EXPECT_EQ(Value("ImportFile"), "1," + Path(odd));
    session.Stop();
    Start();
    EXPECT_EQ(Run(ID_FILE_IMPORT, raw).folder, Path(odd));
}

TEST_F(SoundFileDialogTest, AValueWithoutAFolderFallsBackToTheGenericEntry)
{
    const fs::path generic = folder / "generic";
    const fs::path raw = WriteRaw(folder / "elsewhere" / "x.alw");
    fs::create_directories(generic);
    WriteProfileString("ImportFile", "2");
    WriteProfileString("File", "2," + Path(generic));
    const FileDialogRequest request = Run(ID_FILE_IMPORT, raw);
    EXPECT_EQ(request.folder, Path(generic));
    EXPECT_EQ(request.filterIndex, 1);
    // That use counts as a first one and writes the generic entry too.
    EXPECT_EQ(Value("File"), "2," + Path(raw.parent_path()));

    // A filter index past the filters selects the first.
    WriteProfileString("ImportFile", "9," + Path(generic));
    EXPECT_EQ(Run(ID_FILE_IMPORT, raw).filterIndex, 0);
}

TEST_F(SoundFileDialogTest, TheChosenFilesFolderMustExist)
{
    const fs::path missing = folder / "missing" / "x.alw";
    const fs::path raw = WriteRaw(folder / "x.alw");
    session.prompts.Clear();
    session.prompts.fileAnswers.push_back(Path(missing));
    session.prompts.fileAnswers.push_back(Path(raw));
    session.Command(ID_FILE_IMPORT);

    ASSERT_EQ(session.prompts.order, (std::vector<std::string>{"file", "message", "file"}));
    EXPECT_EQ(session.prompts.messages[0].text, wxString::Format(kMsgFolderMissing, Path(missing.parent_path())));
    EXPECT_EQ(session.prompts.fileRequests[1].fileName, "x.alw");
    EXPECT_EQ(Value("ImportFile"), "1," + Path(folder));
    EXPECT_EQ(Doc().GetFormat().wFormatTag, 6);
}

// The real dialog of each command lists files by its filters in any letter
// case, as the commands accept them; asked of GTK itself.
TEST_F(SoundFileDialogTest, FiltersListNamesInAnyLetterCase)
{
    EXPECT_EQ(AnyLetterCasePattern("*.ulw"), "*.[uU][lL][wW]");
    EXPECT_EQ(AnyLetterCasePattern("*"), "*");
    EXPECT_EQ(AnyLetterCasePattern("x[ab].w"), "[xX][ab].[wW]");

    // name -> is it listed by each filter of the command's dialog, in order
    struct Listing {
        int command;
        std::vector<std::pair<const char*, std::vector<bool>>> names;
    };
    const std::vector<Listing> listings = {
        {ID_FILE_IMPORT,
         {{"call.alw", {true, false}}, {"CALL.ALW", {true, false}}, {"call.ULW", {false, true}},
          {"call.uLw", {false, true}}, {"call.wav", {false, false}}}},
        // Open: the wave filter and All Files; the other sound files' filters
        // between them list none of these names.
        {ID_FILE_OPEN, {{"a.WAV", {true, true}}, {"a.Wav", {true, true}}, {"a.alw", {false, true}}}},
        {ID_FILE_SAVE_AS, {{"a.WAV", {true, true}}, {"a.txt", {false, true}}}},
    };
    for (const auto& listing : listings) {
        const FileDialogRequest request = Run(listing.command, std::nullopt);
        SCOPED_TRACE(request.title.utf8_str().data());
        wxFileDialog dialog(nullptr, request.title, "", "", request.filter,
                            request.save ? long{wxFD_SAVE} : long{wxFD_OPEN});
        MatchAnyLetterCase(dialog, request.filter);
        GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog.GetHandle()));
        const std::size_t count = g_slist_length(filters);
        for (auto [name, listed] : listing.names) {
            if (listing.command == ID_FILE_OPEN) {
                ASSERT_GT(count, listed.size()) << "the other sound files have filters of their own";
                listed.insert(listed.end() - 1, count - listed.size(), false);
            }
            ASSERT_EQ(count, listed.size());
            std::size_t i = 0;
            for (GSList* item = filters; item; item = item->next, ++i) {
                GtkFileFilterInfo info{};
                info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
                info.display_name = name;
                EXPECT_EQ(gtk_file_filter_filter(GTK_FILE_FILTER(item->data), &info) != 0, listed[i])
                    << name << " in filter " << i;
            }
        }
        g_slist_free(filters);
    }
}
