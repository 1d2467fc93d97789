// The main frame: its menu, toolbar and panes, the fixed size, the bars'
// toggles, and the refusals while a recording runs.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <wx/menu.h>
#include <wx/toolbar.h>

#include "core/WaveIo.h"
#include "tests/gui/ViewTestAccess.h"
#include "view/TimeText.h"

#include "app/PelorandApp.h"
#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "tests/gui/GuiHarness.h"

using gui::AppSession;

namespace {

// Drives the running application's main frame through a shared AppSession and checks its menu,
// bars, size and closing behaviour. A test sends commands through the session or hands wx events
// to the frame, then reads the outcome back from the widgets, the document and the messages
// recorded in the scripted prompts. An answer has to be queued before the command that asks for
// it, because the question comes up while that command is handled. Enabled states on the toolbar
// change only when the update handlers run, so tests either force that update or wait for it.
class MainFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test reaches Frame() without
        // a started session. TearDown still runs.
        ASSERT_TRUE(session.Start());
        session.prompts.Clear();
    }
    // Also runs after a test that has already ended the application itself, as
    // CloseAndExitAreIgnoredWhileRecording does.
    void TearDown() override { session.Stop(); }

    // Asks the session again on each call instead of keeping a pointer, since the frame belongs to
    // the current run. Do not call it once the application has exited.
    CMainFrame& Frame() { return *session.Frame(); }

    AppSession& session = AppSession::Get();
};

// Passes the length along, so the view need not end in a null character.
wxString Text(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

TEST_F(MainFrameTest, MenuHasEveryCommandWithItsLabelAndPrompt)
{
    struct Item {
        int id;
        // The raw label: '&' marks the mnemonic and the part after the tab is the accelerator.
        // GetItemLabel returns both, so a changed shortcut fails the test as well.
        const char* label;
    };
    const Item items[] = {
        {ID_FILE_NEW, "&New\tCtrl+N"},
        {ID_FILE_OPEN, "&Open...\tCtrl+O"},
        {ID_FILE_SAVE, "&Save\tCtrl+S"},
        {ID_FILE_SAVE_AS, "Save &As..."},
        {ID_FILE_CONVERT, "&Convert..."},
        {ID_FILE_IMPORT, "&Import..."},
        {ID_FILE_EXPORT, "&Export..."},
        {ID_FILE_PRINT, "&Print...\tCtrl+P"},
        {ID_FILE_PRINT_PREVIEW, "Print Pre&view"},
        {ID_APP_EXIT, "E&xit"},
        {ID_EDIT_UNDO, "&Undo\tCtrl+Z"},
        {ID_EDIT_REDO, "&Redo\tCtrl+Y"},
        {ID_EDIT_CUT, "Cu&t\tCtrl+X"},
        {ID_EDIT_COPY, "&Copy\tCtrl+C"},
        {ID_EDIT_PASTE, "&Paste\tCtrl+V"},
        {ID_EDIT_CLEAR, "&Delete\tDel"},
        {ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A"},
        {ID_VIEW_TOOLBAR, "&Toolbar"},
        {ID_VIEW_STATUS_BAR, "&Status Bar"},
        {ID_VIEW_ZOOM_IN, "Zoom &In\t+"},
        {ID_VIEW_ZOOM_OUT, "Zoom &Out\t-"},
        {ID_VIEW_ZOOM_FIT, "&Whole Sound\tCtrl+0"},
        {ID_SOUND_PLAY, "&Play"},
        {ID_SOUND_PAUSE, "Pau&se"},
        {ID_SOUND_STOP, "S&top"},
        {ID_SOUND_REWIND, "Re&wind"},
        {ID_SOUND_RECORD, "&Record"},
        {ID_SOUND_DELETE_BEFORE, "Delete &Before Current Position"},
        {ID_SOUND_DELETE_AFTER, "Delete &After Current Position"},
        {ID_SOUND_TRIM_TO_SELECTION, "Tri&m to Selection"},
        {ID_SOUND_SILENCE, "Silen&ce"},
        {ID_SOUND_FADE_IN, "Fade &In"},
        {ID_SOUND_FADE_OUT, "Fade O&ut"},
        {ID_SOUND_TRIM_SILENCE, "Trim Sile&nce..."},
        {ID_SOUND_SPEECH_LEVEL, "Speech &Level..."},
        {ID_SETTINGS_AUDIO_SOURCE, "&Audio Source..."},
        {ID_SETTINGS_AUTO_REWIND, "Auto &Rewind"},
        {ID_APP_ABOUT, "&About the Pelorand..."},
    };
    wxMenuBar* bar = Frame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    int count = 0;
    // Counting the items catches an extra one that the table does not list, which the lookup by id
    // further down would miss. Recent files would be counted too, so this relies on none being
    // listed at the start.
    for (size_t m = 0; m < bar->GetMenuCount(); ++m)
        for (const wxMenuItem* item : bar->GetMenu(m)->GetMenuItems())
            if (!item->IsSeparator()) ++count;
    EXPECT_EQ(count, static_cast<int>(std::size(items)));
    for (const Item& item : items) {
        SCOPED_TRACE(item.label);
        const wxMenuItem* found = bar->FindItem(item.id);
        // Fatal, because the next lines dereference the item.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetItemLabel(), item.label);
        EXPECT_EQ(found->GetHelp(), Text(CommandPrompt(item.id)));
    }
}

TEST_F(MainFrameTest, ToolbarButtonsTooltipsAndTheCommandsNobodyHandles)
{
    // Listed by toolbar position, with 0 for a separator. Record appears twice, at positions 16
    // and 18, which the position lookups here and in the idle test depend on.
    const int expected[] = {ID_FILE_NEW,   ID_FILE_OPEN,  ID_FILE_SAVE,   0, ID_EDIT_CUT, ID_EDIT_COPY,
                            ID_EDIT_PASTE, 0, ID_FILE_PRINT, 0, ID_SOUND_PLAY, ID_SOUND_PAUSE, ID_SOUND_STOP, 0,
                            ID_SOUND_REWIND, 0, ID_SOUND_RECORD, 0, ID_SOUND_RECORD};
    wxToolBar* bar = Frame().m_wndToolBar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetId(), AFX_IDW_TOOLBAR);
    // Fatal, so that the loop never asks for a position the bar does not have.
    ASSERT_EQ(bar->GetToolsCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        if (expected[i] == 0) {
            EXPECT_TRUE(tool->IsSeparator()) << i;
            continue;
        }
        EXPECT_EQ(tool->GetId(), expected[i]) << i;
        EXPECT_TRUE(tool->GetNormalBitmap().IsOk()) << i;
        EXPECT_EQ(tool->GetLongHelp(), Text(CommandPrompt(expected[i])));
    }
    EXPECT_EQ(bar->GetToolShortHelp(ID_SOUND_PLAY), "Play");

    // Commands without a handler anywhere are disabled, on the menu and the bar.
    for (int id : {ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
        EXPECT_FALSE(session.IsEnabled(id)) << id;
    // F6 and Shift+F6 move between the toolbar and the form.
    for (int id : {ID_NEXT_PANE, ID_PREV_PANE}) EXPECT_TRUE(session.IsEnabled(id)) << id;
    // Runs the update handlers now rather than at the next idle moment; otherwise the states read
    // below could be stale.
    bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}) EXPECT_FALSE(bar->GetToolEnabled(id)) << id;
    EXPECT_TRUE(bar->GetToolEnabled(ID_FILE_PRINT));
    // Both Record buttons follow the one command.
    const bool recordEnabled = session.IsEnabled(ID_SOUND_RECORD);
    // Looked up by position because the two buttons share one id, and a lookup by id can reach
    // only one of them.
    for (int pos : {16, 18}) EXPECT_EQ(bar->GetToolByPos(pos)->IsEnabled(), recordEnabled) << pos;
}

TEST_F(MainFrameTest, StatusPanesAndTheirWidths)
{
    wxStatusBar* bar = Frame().m_wndStatusBar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetId(), AFX_IDW_STATUS_BAR);
    ASSERT_EQ(bar->GetFieldsCount(), 5);
    EXPECT_EQ(bar->GetStatusText(0), "Ready");
    const int ids[] = {ID_INDICATOR_MODE, ID_INDICATOR_POSITION, ID_INDICATOR_LENGTH, ID_INDICATOR_FORMAT};
    // Field 0 is the message pane, so the indicator at index i sits in field i + 1.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Frame().CommandToIndex(ids[i]), i + 1);
        wxRect field;
        ASSERT_TRUE(bar->GetFieldRect(i + 1, field));
        const int textWidth = bar->GetTextExtent(Text(LoadStringResource(ids[i]))).x;
        // The indicator's resource string acts as the measure of its pane: the field must hold
        // that text in the bar's own font.
        EXPECT_GE(field.width, textWidth) << ids[i];
    }
    // The first pane takes what is left.
    wxRect first;
    ASSERT_TRUE(bar->GetFieldRect(0, first));
    EXPECT_GT(first.width, 0);
}

// The position and length panes show every time a sound can have whole: a
// three-hour sound as drawn, and the longest a wave file can hold by size.
TEST_F(MainFrameTest, TimePanesFitLongSounds)
{
    wxStatusBar* bar = Frame().m_wndStatusBar;
    const int position = Frame().CommandToIndex(ID_INDICATOR_POSITION);
    const int length = Frame().CommandToIndex(ID_INDICATOR_LENGTH);
    const auto wave = gui::WriteLongAlawWave(gui::MakeFolder("long") / "three hours.wav", 3 * 3600);
    ASSERT_NE(session.App().OpenDocumentFile(wave.string()), nullptr);
    session.Pump();
    // Three hours are 10,800,000 ms. Stopping 100 ms short gives 10,799,900 ms, which is 179
    // minutes and 59.9 seconds; minutes are not carried into hours.
    gui::DragSlider(*ViewTestAccess::PositionSlider(*session.View()), 3 * 3600 * 1000 - 100);
    // The first pane gets a text too long for it: its ellipsis shows that the bar was drawn.
    bar->SetStatusText(wxString('x', 400), 0);
    // The condition is never true, so this waits out the full time on purpose and its result is
    // ignored. The bar needs the time to paint, because ellipsizing is decided while drawing.
    session.WaitFor([] { return false; }, std::chrono::milliseconds(400));

    // The control for the checks below: if the bar had not been painted, no pane would count as
    // ellipsized and they would pass without proving anything.
    EXPECT_TRUE(bar->GetField(0).IsEllipsized());
    EXPECT_EQ(bar->GetStatusText(position), "179:59.9");
    EXPECT_EQ(bar->GetStatusText(length), "180:00.0");
    for (int pane : {position, length}) {
        SCOPED_TRACE(pane);
        EXPECT_FALSE(bar->GetField(pane).IsEllipsized()) << bar->GetStatusText(pane);
        wxRect field;
        ASSERT_TRUE(bar->GetFieldRect(pane, field));
        // 8947:50.9 is roughly 536,870,900 ms, well inside 32 bits, so the cast loses nothing.
        const wxString longest = Text(TimeTextWithTenths(static_cast<std::uint32_t>(waveio::LongestSoundMs())));
        EXPECT_EQ(longest, "8947:50.9");
        EXPECT_GE(field.width, bar->GetTextExtent(longest).x + 4);   // the text's margins
    }
}

TEST_F(MainFrameTest, FixedSizeFrameAndTheBarsToggles)
{
    const long style = Frame().GetWindowStyleFlag();
    EXPECT_FALSE(style & wxRESIZE_BORDER);
    EXPECT_FALSE(style & wxMAXIMIZE_BOX);
    EXPECT_TRUE(style & wxMINIMIZE_BOX);
    // Minimum and maximum both equal to the current size pin the frame, beyond the missing resize
    // border.
    EXPECT_EQ(Frame().GetMinSize(), Frame().GetSize());
    EXPECT_EQ(Frame().GetMaxSize(), Frame().GetSize());
    EXPECT_EQ(Frame().GetBackgroundColour(), *wxWHITE);

    for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        SCOPED_TRACE(id);
        wxWindow* bar = id == ID_VIEW_TOOLBAR ? static_cast<wxWindow*>(Frame().m_wndToolBar)
                                              : static_cast<wxWindow*>(Frame().m_wndStatusBar);
        EXPECT_TRUE(session.State(id).checked);
        // Both sizes are taken before the bar is hidden. The client area must stay the same in
        // either state, while the outer size is compared only after the bar is back.
        const wxSize client = Frame().GetClientSize();
        const wxSize frame = Frame().GetSize();
        session.Command(id);
        EXPECT_FALSE(bar->IsShown());
        EXPECT_FALSE(session.State(id).checked);
        // The window keeps fitting the form exactly.
        EXPECT_EQ(Frame().GetClientSize(), client);
        session.Command(id);
        EXPECT_TRUE(bar->IsShown());
        EXPECT_TRUE(session.State(id).checked);
        EXPECT_EQ(Frame().GetClientSize(), client);
        // Hiding and showing must cancel out exactly, or the window would drift in size with
        // repeated toggles.
        EXPECT_EQ(Frame().GetSize(), frame);
    }
    // Toggling hides the bars without losing content: still the 19 tools and 5 fields that the
    // earlier tests check one by one.
    EXPECT_EQ(Frame().m_wndToolBar->GetToolsCount(), 19u);
    EXPECT_EQ(Frame().m_wndStatusBar->GetFieldsCount(), 5);
}

TEST_F(MainFrameTest, CloseAndExitAreIgnoredWhileRecording)
{
    // With unsaved changes, a close that got through would ask the save question. The empty
    // message list below therefore shows that the request was dropped before that point.
    session.Doc()->SetModifiedFlag(true);
    session.Doc()->SetRecording(true);
    Frame().Close();
    session.Command(ID_APP_EXIT);
    Frame().Close(true);   // not even a close that cannot be refused
    session.Pump();
    EXPECT_TRUE(session.IsRunning());
    EXPECT_TRUE(session.prompts.messages.empty());

    // Once the recording is over the same request closes, after the question.
    session.Doc()->SetRecording(false);
    // Queued first, since the exit command asks about the unsaved changes. Answering No lets the
    // application close without saving.
    session.prompts.messageAnswers.push_back(wxNO);
    session.Command(ID_APP_EXIT);
    // The exit may finish only after the command returns, so the end is waited for.
    EXPECT_TRUE(session.WaitFor([&] { return !session.IsRunning(); }));
    // One question only: the three requests refused earlier were not kept and replayed.
    EXPECT_EQ(session.prompts.messages.size(), 1u);
}

TEST_F(MainFrameTest, RecentFilesAndDroppedFilesWaitForTheRecordingToEnd)
{
    const auto folder = gui::MakeFolder("recent");
    const auto first = gui::WriteToneWave(folder / "first.wav", 0.2);
    const auto second = gui::WriteToneWave(folder / "second.wav", 0.2);
    // The order matters: the latest file heads the recent list, so second.wav is entry 0 and
    // first.wav entry 1, hence ID_FILE_MRU_FILE1 + 1 below.
    ASSERT_TRUE(session.App().OpenDocumentFile(wxString::FromUTF8(first.string())));
    ASSERT_TRUE(session.App().OpenDocumentFile(wxString::FromUTF8(second.string())));
    session.prompts.Clear();

    session.Doc()->SetRecording(true);
    EXPECT_FALSE(session.IsEnabled(ID_FILE_MRU_FILE1 + 1));
    session.Command(ID_FILE_MRU_FILE1 + 1);   // first.wav
    // The same drop is sent during and after the recording, so only the recording flag can explain
    // the different result.
    const auto drop = [&] {
        // The event owns the array it is given.
        wxDropFilesEvent event(wxEVT_DROP_FILES, 1, new wxString[1]{wxString::FromUTF8(first.string())});
        Frame().ProcessWindowEvent(event);
        session.Pump();
    };
    drop();
    // The path still names second.wav, so neither the recent entry nor the drop replaced the
    // document, and no message appeared either.
    EXPECT_EQ(session.Doc()->GetPathName(), second.string());
    EXPECT_TRUE(session.prompts.messages.empty());

    session.Doc()->SetRecording(false);
    EXPECT_TRUE(session.IsEnabled(ID_FILE_MRU_FILE1 + 1));
    drop();
    EXPECT_EQ(session.Doc()->GetPathName(), first.string());
}

TEST_F(MainFrameTest, TheSessionMayNotEndDuringARecording)
{
    struct Case {
        const char* name;
        bool recording, modified;
        std::vector<int> answers;
        bool vetoed;
        std::vector<wxString> messages;   // empty entry: the save question
    };
    // Without changes a recording brings a plain notice and a veto. With changes the save question
    // comes instead, and cancelling it vetoes.
    const Case cases[] = {
        {"idle", false, false, {}, false, {}},
        {"recording", true, false, {}, true, {kMsgStopRecordingFirst}},
        {"recording, changes, cancelled", true, true, {wxCANCEL}, true, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.prompts.Clear();
        for (int a : c.answers) session.prompts.messageAnswers.push_back(a);
        session.Doc()->SetModifiedFlag(c.modified);
        session.Doc()->SetRecording(c.recording);
        wxCloseEvent event(wxEVT_QUERY_END_SESSION);
        // Veto() is only permitted on an event that can be vetoed, so this must be set before the
        // frame handles it.
        event.SetCanVeto(true);
        Frame().ProcessWindowEvent(event);
        EXPECT_EQ(event.GetVeto(), c.vetoed);
        ASSERT_EQ(session.prompts.messages.size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i) {
            // The save question is recognised by its Cancel button, as its text is not compared.
            if (c.messages[i].empty()) {
                EXPECT_TRUE(session.prompts.messages[i].style & wxCANCEL);
            } else {
                EXPECT_EQ(session.prompts.messages[i].text, c.messages[i]);
                // Masking out the icon and button bits and expecting 0 means a notice with no icon
                // and no choice to make.
                EXPECT_EQ(session.prompts.messages[i].style & (wxICON_MASK | wxYES_NO | wxCANCEL), 0);
            }
        }
        // Cleared before the next case and before TearDown, because a recording frame ignores
        // requests to close.
        session.Doc()->SetRecording(false);
    }
}

TEST_F(MainFrameTest, ToolbarStatesFollowTheUpdateHandlersAtIdle)
{
    wxToolBar* bar = Frame().m_wndToolBar;
    // A new document: nothing to save, nothing to play; New and Print are there.
    EXPECT_TRUE(session.WaitFor([&] { return !bar->GetToolEnabled(ID_FILE_SAVE); }));
    EXPECT_TRUE(bar->GetToolEnabled(ID_FILE_NEW));
    EXPECT_TRUE(bar->GetToolEnabled(ID_FILE_PRINT));
    EXPECT_FALSE(bar->GetToolEnabled(ID_EDIT_CUT));

    const auto wave = gui::WriteToneWave(gui::MakeFolder("files") / "tool.wav", 1.0);
    session.prompts.fileAnswers.push_back(wxString::FromUTF8(wave.string()));
    session.Command(ID_FILE_OPEN);
    EXPECT_TRUE(session.WaitFor([&] { return bar->GetToolEnabled(ID_FILE_SAVE); }));
    EXPECT_TRUE(session.WaitFor([&] { return bar->GetToolEnabled(ID_SOUND_PLAY); }));
    EXPECT_TRUE(bar->GetToolEnabled(ID_SOUND_RECORD));
    EXPECT_TRUE(bar->GetToolByPos(18)->IsEnabled());
    // Both Record buttons follow their command while it is disabled too.
    session.Command(ID_SOUND_PLAY);
    // Playing is what disables Record here; stopping the sound below enables both buttons again.
    EXPECT_TRUE(session.WaitFor([&] { return !bar->GetToolEnabled(ID_SOUND_RECORD); }));
    EXPECT_FALSE(bar->GetToolByPos(18)->IsEnabled());
    session.Command(ID_SOUND_STOP);
    EXPECT_TRUE(session.WaitFor([&] { return bar->GetToolByPos(18)->IsEnabled(); }));
}

namespace {

// The letter after a single '&' (lower case); 0 when there is none.
wxChar MenuMnemonic(const wxString& label)
{
    // Writing i + 1 < length keeps an empty label from underflowing the unsigned length, and
    // ignores a lone '&' at the very end.
    for (std::size_t i = 0; i + 1 < label.length(); ++i) {
        if (label[i] != '&') continue;
        // Lower case makes "&Save" and "Pau&se" count as the same letter, as they do for the
        // keyboard.
        if (label[i + 1] != '&') return static_cast<wxChar>(wxTolower(label[i + 1]));
        // "&&" is a literal ampersand, so both characters are skipped. In "A&&B &C" the pair at 1
        // and 2 is passed over and the '&' at 5 yields 'c'.
        ++i;
    }
    return 0;
}

void ExpectUniqueMnemonics(const std::vector<wxString>& labels, const wxString& where)
{
    std::set<wxChar> seen;
    for (const wxString& label : labels) {
        const wxChar mnemonic = MenuMnemonic(label);
        EXPECT_NE(mnemonic, 0) << where << ": " << label;
        // A label without a mnemonic has already failed above; leaving its 0 out of the set avoids
        // a second, misleading report of a shared letter.
        if (mnemonic) {
            EXPECT_TRUE(seen.insert(mnemonic).second) << where << ": " << label << " shares its letter";
        }
    }
}

}  // namespace

// Alt and a letter open one menu, a letter in it one item: every title and
// item has its own letter, also with the recent files listed.
TEST_F(MainFrameTest, EveryMenuAndItemHasAMnemonicOfItsOwn)
{
    const auto folder = gui::MakeFolder("mnemonics");
    // Opening two files puts two entries in the recent list, so their mnemonics are compared with
    // each other and with the fixed items of the menu.
    for (const char* name : {"one.wav", "two.wav"})
        ASSERT_TRUE(session.App().OpenDocumentFile(wxString::FromUTF8(gui::WriteToneWave(folder / name, 0.1).string())));
    wxMenuBar* bar = Frame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    std::vector<wxString> titles;
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) {
        // GetMenuLabel keeps the '&', which the mnemonic check needs; GetMenuLabelText would strip
        // it.
        const wxString title = bar->GetMenuLabel(i);
        titles.push_back(title);
        std::vector<wxString> items;
        for (const wxMenuItem* item : bar->GetMenu(i)->GetMenuItems())
            if (!item->IsSeparator()) items.push_back(item->GetItemLabel().BeforeFirst('\t'));
        // Each menu gets a set of its own, so "&Copy" and "&Convert..." may share a letter in
        // different menus. Only the direct items of a menu are visited, not those inside a
        // submenu.
        ExpectUniqueMnemonics(items, title);
    }
    // The titles are compared among themselves only, since Alt and a letter choose between menus
    // before any item is in play.
    ExpectUniqueMnemonics(titles, "menu bar");
}
