#pragma once
// Numeric ids of the program's resources: commands, status panes, controls,
// dialogs, icons. Menu items, toolbar buttons, accelerators and update
// handlers all use these numbers, so a command is the same everywhere.

// Menu, toolbar, accelerators, icon and document string of the template.
inline constexpr int IDR_MAINFRAME = 128;

// Dialogs and forms.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_PELORAND_FORM = 101;
inline constexpr int IDD_AUDIO_SOURCE = 130;

// Icons and bitmaps.
inline constexpr int IDI_APPLICATION_ICON = 128;   // the program
inline constexpr int IDI_DOCUMENT_ICON = 129;      // a wave document
inline constexpr int IDI_ULW_FILE = 130;           // raw mu-law file type
inline constexpr int IDI_ALW_FILE = 131;           // raw A-law file type
inline constexpr int IDB_ABOUT_PICTURE = 130;

// Commands keep their classic numbers (32771 and up for the program's own,
// 0xE100 and up for the framework's) with the top bit cleared, since wx
// takes command ids below 0x7FFF only.
inline constexpr int CommandId(int classicId) { return classicId & 0x7FFF; }

// Commands of the program itself.
inline constexpr int ID_FILE_EXPORT = CommandId(32771);
inline constexpr int ID_FILE_IMPORT = CommandId(32772);
inline constexpr int ID_FILE_CONVERT = CommandId(32773);
inline constexpr int ID_SETTINGS_AUDIO_SOURCE = CommandId(32775);
inline constexpr int ID_SOUND_PLAY = CommandId(32776);
inline constexpr int ID_SOUND_STOP = CommandId(32777);
inline constexpr int ID_SOUND_PAUSE = CommandId(32778);
inline constexpr int ID_SOUND_DELETE_BEFORE = CommandId(32779);
inline constexpr int ID_SOUND_DELETE_AFTER = CommandId(32780);
inline constexpr int ID_SOUND_RECORD = CommandId(32781);
inline constexpr int ID_SETTINGS_AUTO_REWIND = CommandId(32782);
inline constexpr int ID_SOUND_REWIND = CommandId(32783);
// Keyboard only (Space): Pause while playing, else Play.
inline constexpr int ID_SOUND_PLAY_PAUSE = CommandId(32784);
// View > Zoom In, Zoom Out and Whole Sound (the waveform).
inline constexpr int ID_VIEW_ZOOM_IN = CommandId(32785);
inline constexpr int ID_VIEW_ZOOM_OUT = CommandId(32786);
inline constexpr int ID_VIEW_ZOOM_FIT = CommandId(32787);
inline constexpr int ID_SOUND_SPEECH_LEVEL = CommandId(32790);
// Sound > Trim to Selection, Silence, Fade In, Fade Out and Trim Silence.
inline constexpr int ID_SOUND_TRIM_TO_SELECTION = CommandId(32792);
inline constexpr int ID_SOUND_SILENCE = CommandId(32793);
inline constexpr int ID_SOUND_FADE_IN = CommandId(32794);
inline constexpr int ID_SOUND_FADE_OUT = CommandId(32795);
inline constexpr int ID_SOUND_TRIM_SILENCE = CommandId(32796);

// Framework commands.
inline constexpr int ID_FILE_NEW = CommandId(57600);
inline constexpr int ID_FILE_OPEN = CommandId(57601);
inline constexpr int ID_FILE_SAVE = CommandId(57603);
inline constexpr int ID_FILE_SAVE_AS = CommandId(57604);
inline constexpr int ID_FILE_PRINT_SETUP = CommandId(57606);
inline constexpr int ID_FILE_PRINT = CommandId(57607);
inline constexpr int ID_FILE_PRINT_DIRECT = CommandId(57608);
inline constexpr int ID_FILE_PRINT_PREVIEW = CommandId(57609);
inline constexpr int ID_FILE_MRU_FILE1 = CommandId(57616);    // .. +3: the recent-file list
inline constexpr int kRecentFileCount = 4;
inline constexpr int ID_EDIT_CLEAR = CommandId(57632);
inline constexpr int ID_EDIT_COPY = CommandId(57634);
inline constexpr int ID_EDIT_CUT = CommandId(57635);
inline constexpr int ID_EDIT_PASTE = CommandId(57637);
inline constexpr int ID_EDIT_UNDO = CommandId(57643);
inline constexpr int ID_EDIT_REDO = CommandId(57644);
inline constexpr int ID_EDIT_SELECT_ALL = CommandId(57642);
inline constexpr int ID_APP_ABOUT = CommandId(57664);
inline constexpr int ID_APP_EXIT = CommandId(57665);
inline constexpr int ID_NEXT_PANE = CommandId(57680);
inline constexpr int ID_PREV_PANE = CommandId(57681);
inline constexpr int ID_VIEW_TOOLBAR = CommandId(59392);      // also the toolbar's window id
inline constexpr int ID_VIEW_STATUS_BAR = CommandId(59393);   // also the status bar's window id
inline constexpr int AFX_IDW_TOOLBAR = ID_VIEW_TOOLBAR;
inline constexpr int AFX_IDW_STATUS_BAR = ID_VIEW_STATUS_BAR;

// Status-bar panes.
inline constexpr int ID_SEPARATOR = 0;
inline constexpr int ID_INDICATOR_FORMAT = 40000;
inline constexpr int ID_INDICATOR_POSITION = 40001;
inline constexpr int ID_INDICATOR_LENGTH = 40002;
inline constexpr int ID_INDICATOR_MODE = 40003;

// String table entries that are not command prompts.
inline constexpr int IDS_APP_TITLE = 57344;        // "Pelorand"
inline constexpr int IDS_IDLE_MESSAGE = 57345;     // "Ready"

// Controls of form 101.
inline constexpr int IDC_SLIDER_POSITION = 1001;
inline constexpr int IDC_PROGRESS_IN_PEAK = 1002;
inline constexpr int IDC_PROGRESS_OUT_PEAK = 1003;
inline constexpr int IDC_SLIDER_IN_VOLUME = 1004;
inline constexpr int IDC_SLIDER_OUT_VOLUME = 1005;
inline constexpr int IDC_STATIC_IN_NAME = 1006;
inline constexpr int IDC_STATIC_OUT_NAME = 1007;
inline constexpr int IDC_SOURCE_LIST = 1008;       // dialog 130
inline constexpr int IDC_LINE_LEFT = 1009;
inline constexpr int IDC_LINE_RIGHT = 1010;
inline constexpr int IDC_ABOUT_VERSION = 1011;    // dialog 100
inline constexpr int IDC_WAVEFORM = 1012;         // form 101, drawn by the program
