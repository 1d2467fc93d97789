/*
 * Answers lookups by command or string id from one table built at compile time. LoadStringResource
 * finds an entry's whole text; the prompt and tooltip lookups cut that text at its first line
 * break, and the document lookup counts line breaks in the IDR_MAINFRAME text to reach a field. No
 * text is copied: the results are views into string literals, which last as long as the program. A
 * missing id or field comes back as an empty view.
 */
#include "res/StringTable.h"

#include <array>
#include <utility>

#include "res/Resource.h"

namespace {

// The text must view storage that lives as long as the program, as the literals below do, because
// views of it are handed out to callers.
struct StringEntry {
    int id;
    std::string_view text;
};

// The array's length is deduced from the list, so each element has to name StringEntry for the
// deduction to work. The order of entries has no effect on a lookup unless two share an id; then
// the earlier one hides the later.
constexpr std::array kStrings{
    StringEntry{IDR_MAINFRAME,
                "Pelorand\nSound\nSound\nSound Files (*.wav)\n.wav\nPelorand.Document\n"
                "Pelorand Document\n\n"},
    StringEntry{ID_FILE_EXPORT, "Convert the file into a raw G.711 file"},
    StringEntry{ID_FILE_IMPORT, "Convert a raw G.711 file into a wave file"},
    StringEntry{ID_FILE_CONVERT, "Perform a conversion of the current file"},
    StringEntry{ID_SETTINGS_AUDIO_SOURCE, "Select the input for recordings\nInput"},
    StringEntry{ID_SOUND_PLAY, "Play the current sound\nPlay"},
    StringEntry{ID_SOUND_STOP, "Stop playing the current sound\nStop"},
    StringEntry{ID_SOUND_PAUSE, "Pause playing the current sound\nPause"},
    StringEntry{ID_SOUND_DELETE_BEFORE, "Delete from the beginning to current position"},
    StringEntry{ID_SOUND_DELETE_AFTER, "Delete from the current position to the end"},
    StringEntry{ID_SOUND_RECORD, "Record a sound at the current location\nRecord"},
    StringEntry{ID_SOUND_SPEECH_LEVEL, "Measure the active speech level and normalize the sound\nSpeech Level"},
    StringEntry{ID_SETTINGS_AUTO_REWIND, "Reset position pointer after playing to end"},
    StringEntry{ID_SOUND_REWIND, "Rewind to start of the sound\nRewind"},
    StringEntry{IDS_APP_TITLE, "Pelorand"},
    StringEntry{IDS_IDLE_MESSAGE, "Ready"},
    // Status panes: the text that sets each pane's width.
    StringEntry{ID_INDICATOR_FORMAT, "hijklmnopqrstuv, 16000 Hz 16 bit stereo"},
    StringEntry{ID_INDICATOR_POSITION, "88:88,8"},
    StringEntry{ID_INDICATOR_LENGTH, "88:88,8"},
    StringEntry{ID_INDICATOR_MODE, "recording"},
    // The framework's own commands.
    StringEntry{ID_FILE_NEW, "Create a new document\nNew"},
    StringEntry{ID_FILE_OPEN, "Open an existing document\nOpen"},
    StringEntry{ID_FILE_SAVE, "Save the active document\nSave"},
    StringEntry{ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    StringEntry{ID_FILE_PRINT_SETUP, "Change the printing options\nPage Setup"},
    StringEntry{ID_FILE_PRINT, "Print the active document\nPrint"},
    StringEntry{ID_FILE_PRINT_DIRECT, "Print the active document using current options\nQuick Print"},
    StringEntry{ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
    StringEntry{ID_FILE_MRU_FILE1 + 0, "Open this document"},
    StringEntry{ID_FILE_MRU_FILE1 + 1, "Open this document"},
    StringEntry{ID_FILE_MRU_FILE1 + 2, "Open this document"},
    StringEntry{ID_FILE_MRU_FILE1 + 3, "Open this document"},
    StringEntry{ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    StringEntry{ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    StringEntry{ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    StringEntry{ID_EDIT_UNDO, "Undo the last action\nUndo"},
    StringEntry{ID_EDIT_CLEAR, "Delete the selection\nDelete"},
    StringEntry{ID_EDIT_SELECT_ALL, "Select the whole sound\nSelect All"},
    StringEntry{ID_SOUND_TRIM_TO_SELECTION, "Keep only the selection\nTrim to Selection"},
    StringEntry{ID_SOUND_SILENCE, "Make the selection digital silence\nSilence"},
    StringEntry{ID_SOUND_FADE_IN, "Fade the selection in from silence\nFade In"},
    StringEntry{ID_SOUND_FADE_OUT, "Fade the selection out to silence\nFade Out"},
    StringEntry{ID_SOUND_TRIM_SILENCE, "Cut the silence before the first and after the last speech\nTrim Silence"},
    StringEntry{ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
    StringEntry{ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    StringEntry{ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    StringEntry{ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    StringEntry{ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    StringEntry{ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    StringEntry{ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    StringEntry{ID_VIEW_ZOOM_IN, "Show the sound in more detail\nZoom In"},
    StringEntry{ID_VIEW_ZOOM_OUT, "Show more of the sound\nZoom Out"},
    StringEntry{ID_VIEW_ZOOM_FIT, "Show the whole sound\nWhole Sound"},
};

// Cuts at the first line break and drops the break itself. "Stop playing the current sound\nStop"
// breaks at position 30 and gives the 30 characters before it and "Stop"; a further break would
// stay in the second part.
std::pair<std::string_view, std::string_view> SplitAtLineBreak(std::string_view text)
{
    const auto pos = text.find('\n');
    // Text without a break, such as "Ready", is wholly the first part and leaves the second empty.
    if (pos == std::string_view::npos) return {text, {}};
    return {text.substr(0, pos), text.substr(pos + 1)};
}

}  // namespace

std::string_view LoadStringResource(int id)
{
    for (const auto& entry : kStrings)
        if (entry.id == id) return entry.text;
    // An unknown id looks the same to a caller as an entry whose text is empty.
    return {};
}

std::string_view CommandPrompt(int id)
{
    return SplitAtLineBreak(LoadStringResource(id)).first;
}

// ID_SOUND_DELETE_BEFORE has no line break in its text, so it has a prompt but an empty tooltip.
std::string_view CommandTooltip(int id)
{
    return SplitAtLineBreak(LoadStringResource(id)).second;
}

// The value of field is the number of line breaks to skip, so the enumerators must keep the order
// of the parts in the IDR_MAINFRAME text. FilterExt is 4: four passes drop "Pelorand", both
// "Sound" parts and "Sound Files (*.wav)", and what is left begins with ".wav".
std::string_view GetDocString(DocStringField field)
{
    std::string_view rest = LoadStringResource(IDR_MAINFRAME);
    for (int i = 0; i < static_cast<int>(field); ++i) {
        const auto pos = rest.find('\n');
        // The text ran out of fields before the wanted one.
        if (pos == std::string_view::npos) return {};
        rest.remove_prefix(pos + 1);
    }
    // When no break follows the field, find gives npos and substr takes everything that remains.
    return rest.substr(0, rest.find('\n'));
}
