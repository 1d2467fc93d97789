/*
 * Builds the main frame's menu bar, the extra accelerator keys and the list of toolbar buttons,
 * all tied together by the command ids. Menu items go through AddItem, which joins a label with
 * the prompt for its id. Keys written in a label after the tab are bound by wx;
 * LoadMainAccelerators adds second keys and commands that have no menu item. UndoRedoLabel makes
 * new texts for two of the items while the program runs.
 */
#include "res/Menus.h"

#include <array>

#include "res/Resource.h"
#include "res/StringTable.h"

namespace {

wxString Text(const char* utf8) { return wxString::FromUTF8(utf8); }

wxString Prompt(int id) { return wxString::FromUTF8(std::string(CommandPrompt(id))); }

void AddItem(wxMenu* menu, int id, const char* label, wxItemKind kind = wxITEM_NORMAL)
{
    // The prompt becomes the item's help string, which wx shows in the frame's status bar while
    // the item is highlighted.
    menu->Append(id, Text(label), Prompt(id), kind);
}

}  // namespace

wxMenuBar* LoadMainMenu()
{
    // The & marks the letter that picks an item from the keyboard. No letter is used twice within
    // a menu, so a new item needs one that is still free.
    auto* file = new wxMenu;
    AddItem(file, ID_FILE_NEW, "&New\tCtrl+N");
    AddItem(file, ID_FILE_OPEN, "&Open...\tCtrl+O");
    AddItem(file, ID_FILE_SAVE, "&Save\tCtrl+S");
    AddItem(file, ID_FILE_SAVE_AS, "Save &As...");
    file->AppendSeparator();
    AddItem(file, ID_FILE_CONVERT, "&Convert...");
    AddItem(file, ID_FILE_IMPORT, "&Import...");
    AddItem(file, ID_FILE_EXPORT, "&Export...");
    file->AppendSeparator();
    AddItem(file, ID_FILE_PRINT, "&Print...\tCtrl+P");
    AddItem(file, ID_FILE_PRINT_PREVIEW, "Print Pre&view");
    file->AppendSeparator();
    AddItem(file, ID_APP_EXIT, "E&xit");

    auto* edit = new wxMenu;
    // These plain labels are replaced by UndoRedoLabel's text in the update handlers, which name
    // the step.
    AddItem(edit, ID_EDIT_UNDO, kUndoLabel);
    AddItem(edit, ID_EDIT_REDO, kRedoLabel);
    edit->AppendSeparator();
    AddItem(edit, ID_EDIT_CUT, "Cu&t\tCtrl+X");
    AddItem(edit, ID_EDIT_COPY, "&Copy\tCtrl+C");
    AddItem(edit, ID_EDIT_PASTE, "&Paste\tCtrl+V");
    AddItem(edit, ID_EDIT_CLEAR, "&Delete\tDel");
    edit->AppendSeparator();
    AddItem(edit, ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A");

    auto* view = new wxMenu;
    // Check items start unchecked; their marks have to be set elsewhere.
    AddItem(view, ID_VIEW_TOOLBAR, "&Toolbar", wxITEM_CHECK);
    AddItem(view, ID_VIEW_STATUS_BAR, "&Status Bar", wxITEM_CHECK);
    view->AppendSeparator();
    AddItem(view, ID_VIEW_ZOOM_IN, "Zoom &In\t+");
    AddItem(view, ID_VIEW_ZOOM_OUT, "Zoom &Out\t-");
    AddItem(view, ID_VIEW_ZOOM_FIT, "&Whole Sound\tCtrl+0");

    auto* sound = new wxMenu;
    AddItem(sound, ID_SOUND_PLAY, "&Play");
    AddItem(sound, ID_SOUND_PAUSE, "Pau&se");
    AddItem(sound, ID_SOUND_STOP, "S&top");
    AddItem(sound, ID_SOUND_REWIND, "Re&wind");
    sound->AppendSeparator();
    AddItem(sound, ID_SOUND_RECORD, "&Record");
    sound->AppendSeparator();
    AddItem(sound, ID_SOUND_DELETE_BEFORE, "Delete &Before Current Position");
    AddItem(sound, ID_SOUND_DELETE_AFTER, "Delete &After Current Position");
    sound->AppendSeparator();
    AddItem(sound, ID_SOUND_TRIM_TO_SELECTION, "Tri&m to Selection");
    AddItem(sound, ID_SOUND_SILENCE, "Silen&ce");
    AddItem(sound, ID_SOUND_FADE_IN, "Fade &In");
    AddItem(sound, ID_SOUND_FADE_OUT, "Fade O&ut");
    AddItem(sound, ID_SOUND_TRIM_SILENCE, "Trim Sile&nce...");
    sound->AppendSeparator();
    AddItem(sound, ID_SOUND_SPEECH_LEVEL, "Speech &Level...");

    auto* settings = new wxMenu;
    AddItem(settings, ID_SETTINGS_AUDIO_SOURCE, "&Audio Source...");
    AddItem(settings, ID_SETTINGS_AUTO_REWIND, "Auto &Rewind", wxITEM_CHECK);

    auto* help = new wxMenu;
    AddItem(help, ID_APP_ABOUT, "&About the Pelorand...");

    auto* bar = new wxMenuBar;
    // The bar owns the menus from here on. Settings is picked by T because Sound already has S.
    bar->Append(file, Text("&File"));
    bar->Append(edit, Text("&Edit"));
    bar->Append(view, Text("&View"));
    bar->Append(sound, Text("&Sound"));
    bar->Append(settings, Text("Se&ttings"));
    bar->Append(help, Text("&Help"));
    return bar;
}

wxString UndoRedoLabel(bool redo, std::string_view stepName)
{
    wxString label = Text(redo ? kRedoLabel : kUndoLabel);
    if (stepName.empty()) return label;
    // The step name goes in before the tab so that the key stays at the end. For "&Undo\tCtrl+Z"
    // the tab is at 5, and "Delete Before" gives "&Undo Delete Before\tCtrl+Z". Both labels must
    // therefore keep a tab.
    const int tab = label.Find('\t');
    return label.Left(static_cast<std::size_t>(tab)) + " " +
           wxString::FromUTF8(stepName.data(), stepName.size()) + label.Mid(static_cast<std::size_t>(tab));
}

wxAcceleratorTable LoadMainAccelerators()
{
    // Ctrl+N, Ctrl+O, Ctrl+S, Ctrl+Y and Ctrl+Z/X/C/V come with the menu labels.
    std::array entries{
        wxAcceleratorEntry(wxACCEL_CTRL, 'P', ID_FILE_PRINT),
        wxAcceleratorEntry(wxACCEL_ALT, WXK_BACK, ID_EDIT_UNDO),
        wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', ID_EDIT_REDO),
        wxAcceleratorEntry(wxACCEL_SHIFT, WXK_DELETE, ID_EDIT_CUT),
        wxAcceleratorEntry(wxACCEL_CTRL, WXK_INSERT, ID_EDIT_COPY),
        wxAcceleratorEntry(wxACCEL_SHIFT, WXK_INSERT, ID_EDIT_PASTE),
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F6, ID_NEXT_PANE),
        wxAcceleratorEntry(wxACCEL_SHIFT, WXK_F6, ID_PREV_PANE),
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_SPACE, ID_SOUND_PLAY_PAUSE),
        wxAcceleratorEntry(wxACCEL_NORMAL, '=', ID_VIEW_ZOOM_IN),
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_NUMPAD_ADD, ID_VIEW_ZOOM_IN),
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_NUMPAD_SUBTRACT, ID_VIEW_ZOOM_OUT),
    };
    // The table is made from the entries here, so the local array may end with the function.
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

std::span<const ToolbarButton> MainToolbarButtons()
{
    // Static, because the returned span only points to the array. A separator has a null icon
    // name, so test the id for 0 before using the name. ID_SOUND_RECORD stands here twice; the
    // word "microphone" tells its second button from the first.
    static constexpr std::array kButtons{
        ToolbarButton{ID_FILE_NEW, "document-new"},
        ToolbarButton{ID_FILE_OPEN, "document-open"},
        ToolbarButton{ID_FILE_SAVE, "document-save"},
        ToolbarButton{0, nullptr},
        ToolbarButton{ID_EDIT_CUT, "edit-cut"},
        ToolbarButton{ID_EDIT_COPY, "edit-copy"},
        ToolbarButton{ID_EDIT_PASTE, "edit-paste"},
        ToolbarButton{0, nullptr},
        ToolbarButton{ID_FILE_PRINT, "document-print"},
        ToolbarButton{0, nullptr},
        ToolbarButton{ID_SOUND_PLAY, "media-playback-start"},
        ToolbarButton{ID_SOUND_PAUSE, "media-playback-pause"},
        ToolbarButton{ID_SOUND_STOP, "media-playback-stop"},
        ToolbarButton{0, nullptr},
        ToolbarButton{ID_SOUND_REWIND, "media-skip-backward"},
        ToolbarButton{0, nullptr},
        ToolbarButton{ID_SOUND_RECORD, "media-record"},
        ToolbarButton{0, nullptr},
        ToolbarButton{ID_SOUND_RECORD, "audio-input-microphone", "microphone"},
    };
    return kButtons;
}
