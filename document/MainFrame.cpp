#include "document/MainFrame.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/bmpbndl.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/iconbndl.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "core/WaveIo.h"
#include "document/AccessibleText.h"
#include "document/StatusPane.h"
#include "document/PelorandDoc.h"
#include "document/UserPrompts.h"
#include "res/Icons.h"
#include "res/Menus.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "res/Utf8.h"

wxBEGIN_EVENT_TABLE(CMainFrame, wxDocParentFrame)
    EVT_QUERY_END_SESSION(CMainFrame::OnQueryEndSession)
    EVT_MENU(ID_APP_EXIT, CMainFrame::OnAppExit)
    EVT_MENU(ID_VIEW_TOOLBAR, CMainFrame::OnViewToolbar)
    EVT_MENU(ID_VIEW_STATUS_BAR, CMainFrame::OnViewStatusBar)
    EVT_MENU_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + kRecentFileCount - 1, CMainFrame::OnRecentFile)
    EVT_UPDATE_UI_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + kRecentFileCount - 1, CMainFrame::OnUpdateRecentFile)
    EVT_UPDATE_UI(ID_VIEW_TOOLBAR, CMainFrame::OnUpdateViewToolbar)
    EVT_UPDATE_UI(ID_VIEW_STATUS_BAR, CMainFrame::OnUpdateViewStatusBar)
    EVT_UPDATE_UI(ID_EDIT_UNDO, CMainFrame::OnUpdateNoHandler)
    EVT_UPDATE_UI(ID_EDIT_REDO, CMainFrame::OnUpdateNoHandler)
    EVT_UPDATE_UI(ID_EDIT_CUT, CMainFrame::OnUpdateNoHandler)
    EVT_UPDATE_UI(ID_EDIT_COPY, CMainFrame::OnUpdateNoHandler)
    EVT_UPDATE_UI(ID_EDIT_PASTE, CMainFrame::OnUpdateNoHandler)
    EVT_MENU(ID_NEXT_PANE, CMainFrame::OnNextPane)
    EVT_MENU(ID_PREV_PANE, CMainFrame::OnNextPane)
    EVT_DROP_FILES(CMainFrame::OnDropFiles)
    EVT_IDLE(CMainFrame::OnIdle)
wxEND_EVENT_TABLE()

namespace {

wxString AppTitle() { return FromUtf8(LoadStringResource(IDS_APP_TITLE)); }

// Caption, system menu, minimise box; no sizing border, no maximise box.
constexpr long kFrameStyle = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX;
// Room around a status pane's text for its border and padding.
constexpr int kPaneMargin = 12;

// A toolbar on which several buttons may carry the same command: the
// framework enables only the first of them and asks the command's update
// handler once per button. Here each command is asked once per idle pass
// and every button carrying it follows the answer.
class CMainToolBar : public wxToolBar {
public:
    CMainToolBar(wxWindow* parent, wxWindowID id, long style)
        : wxToolBar(parent, id, wxDefaultPosition, wxDefaultSize, style) {}

    // The frame updates its toolbar at every idle pass, just before its
    // children's own idle time: the bar's own update there would ask every
    // command again.
    void OnInternalIdle() override
    {
        m_inOwnIdle = true;
        wxToolBar::OnInternalIdle();
        m_inOwnIdle = false;
    }

    void UpdateWindowUI(long flags) override
    {
        if (m_inOwnIdle) return;
        wxControl::UpdateWindowUI(flags);   // the bar itself, as every window
        if (!IsShown()) return;
        wxEvtHandler* handler = GetEventHandler();
        const int count = static_cast<int>(GetToolsCount());
        for (int i = 0; i < count; ++i) {
            const wxToolBarToolBase* tool = GetToolByPos(i);
            if (tool->IsSeparator() || FindById(tool->GetId()) != tool) continue;
            wxUpdateUIEvent event(tool->GetId());
            event.SetEventObject(this);
            if (!tool->CanBeToggled()) event.DisallowCheck();
            if (!handler->ProcessEvent(event)) continue;
            for (int j = i; j < count; ++j) {
                auto* same = const_cast<wxToolBarToolBase*>(GetToolByPos(j));
                if (same->IsSeparator() || same->GetId() != tool->GetId()) continue;
                if (event.GetSetEnabled() && same->Enable(event.GetEnabled())) DoEnableTool(same, event.GetEnabled());
                if (event.GetSetChecked() && same->CanBeToggled() && same->Toggle(event.GetChecked()))
                    DoToggleTool(same, event.GetChecked());
            }
        }
    }

private:
    bool m_inOwnIdle = false;
};

// A status bar whose panes are windows of their own (document/StatusPane.h):
// what it shows, assistive technologies read, pane by pane. A changed pane
// is drawn with the rest of the window: a paint at once comes before GTK
// has laid out what changed just before it (a slider moved by the same
// handler kept its thumb drawn at the old place).
class CMainStatusBar : public wxStatusBar {
public:
    CMainStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
        : wxStatusBar(parent, id, style, name)
    {
        SetBackgroundStyle(wxBG_STYLE_SYSTEM);   // see CMainFrame
        SetAccessibleRole(this, AccessibleRole::StatusBar);
        Bind(wxEVT_SYS_COLOUR_CHANGED, &CMainStatusBar::OnThemeChange, this);
        Bind(wxEVT_DPI_CHANGED, &CMainStatusBar::OnThemeChange, this);
        Bind(wxEVT_SIZE, &CMainStatusBar::OnSize, this);
    }

    // Asked of the theme once, as the frame's are (see CMainFrame).
    wxVisualAttributes GetDefaultAttributes() const override
    {
        if (!m_defaultAttributes) m_defaultAttributes = wxStatusBar::GetDefaultAttributes();
        return *m_defaultAttributes;
    }

    void SetFieldsCount(int number, const int* widths = nullptr) override
    {
        wxStatusBar::SetFieldsCount(number, widths);
        while (static_cast<int>(m_paneWindows.size()) > number) {
            m_paneWindows.back()->Destroy();
            m_paneWindows.pop_back();
        }
        while (static_cast<int>(m_paneWindows.size()) < number)
            m_paneWindows.push_back(new CStatusPane(this, m_paneWindows.empty()));
        PlacePanes();
    }

    void SetStatusWidths(int n, const int widths[]) override
    {
        wxStatusBar::SetStatusWidths(n, widths);
        PlacePanes();
    }

protected:
    void DoUpdateStatusText(int field) override
    {
        if (field >= 0 && field < static_cast<int>(m_paneWindows.size()))
            m_paneWindows[static_cast<std::size_t>(field)]->SetText(GetStatusText(field));
    }
    // The panes draw their own texts; the bar still knows which is cut short.
    void DrawFieldText(wxDC& dc, const wxRect& rect, int field, int) override
    {
        if (field < 0 || field >= static_cast<int>(m_panes.size())) return;
        const bool cut = HasFlag(wxSTB_ELLIPSIZE_END) && field == 0 &&
                         dc.GetTextExtent(GetStatusText(field)).x > rect.width - CStatusPane::kTextMargin;
        m_panes[static_cast<std::size_t>(field)].SetIsEllipsized(cut);
    }
    // A paint draws only the borders it shows.
    void DrawField(wxDC& dc, int field, int textHeight) override
    {
        wxRect rect;
        if (GetFieldRect(field, rect) && !IsExposed(rect.Inflate(kFieldBorder))) return;
        wxStatusBar::DrawField(dc, field, textHeight);
    }

private:
    static constexpr int kFieldBorder = 4;   // room for a pane's border around its text
    void OnThemeChange(wxEvent& event)
    {
        m_defaultAttributes.reset();
        event.Skip();
    }
    void OnSize(wxSizeEvent& event)
    {
        event.Skip();
        CallAfter([this] { PlacePanes(); });   // the fields' places follow the bar's new size
    }
    void PlacePanes()
    {
        for (std::size_t i = 0; i < m_paneWindows.size(); ++i) {
            wxRect rect;
            if (GetFieldRect(static_cast<int>(i), rect) && !rect.IsEmpty() && rect != m_paneWindows[i]->GetRect())
                m_paneWindows[i]->SetSize(rect);
        }
    }

    mutable std::optional<wxVisualAttributes> m_defaultAttributes;
    std::vector<CStatusPane*> m_paneWindows;
};

// The position and length panes fit the longest sound's time: their sizing
// text gets as many minute digits as that sound's minutes have.
wxString PaneSizingText(int paneId)
{
    const wxString sizing = FromUtf8(LoadStringResource(paneId));
    if (paneId != ID_INDICATOR_POSITION && paneId != ID_INDICATOR_LENGTH) return sizing;
    const std::size_t digits = std::to_string(waveio::LongestSoundMs() / 60000).size();
    const std::size_t shown = sizing.find(':');
    if (shown == wxString::npos || digits <= shown) return sizing;
    return wxString('8', digits - shown) + sizing;
}

// A plain picture for a button whose icon the theme lacks.
wxBitmapBundle FallbackPicture(const wxSize& size)
{
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxLIGHT_GREY_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxPoint(0, 0), size);
    dc.SelectObject(wxNullBitmap);
    return wxBitmapBundle(bitmap);
}

// A theme picture for a button: the symbolic one where the theme has it
// (drawn for small sizes), else the full-colour one. Symbolic pictures are
// one grey meant to be tinted; they are tinted with the text colour here.
wxBitmap ToolPicture(const wxString& iconName, const wxSize& size)
{
    wxBitmapBundle bundle = wxArtProvider::GetBitmapBundle(iconName + "-symbolic", wxART_TOOLBAR, size);
    if (!bundle.IsOk()) bundle = wxArtProvider::GetBitmapBundle(iconName, wxART_TOOLBAR, size);
    wxBitmap bitmap = bundle.IsOk() ? bundle.GetBitmap(size) : FallbackPicture(size).GetBitmap(size);
    wxImage image = bitmap.ConvertToImage();
    if (!image.IsOk() || !image.HasAlpha()) return bitmap;
    bool greyOnly = true;
    for (int y = 0; y < image.GetHeight() && greyOnly; ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (image.GetAlpha(x, y) == 0) continue;
            const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
            if (r != g || g != b) {
                greyOnly = false;
                break;
            }
        }
    if (!greyOnly) return bitmap;
    const wxColour ink = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) image.SetRGB(x, y, ink.Red(), ink.Green(), ink.Blue());
    return wxBitmap(image);
}

// GTK's toolbar inside wx's (which wraps it in a box of its own).
GtkWidget* GtkBar(wxToolBar* toolbar)
{
    GtkWidget* widget = toolbar ? toolbar->GetHandle() : nullptr;
    while (widget && !GTK_IS_TOOLBAR(widget) && GTK_IS_BIN(widget)) widget = gtk_bin_get_child(GTK_BIN(widget));
    return widget && GTK_IS_TOOLBAR(widget) ? widget : nullptr;
}

wxIconBundle ApplicationIcons()
{
    wxIconBundle icons;
    const std::string svg(IconSvg(IDI_APPLICATION_ICON));
    const wxBitmapBundle bundle = wxBitmapBundle::FromSVG(svg.c_str(), wxSize(48, 48));
    if (bundle.IsOk())
        for (int side : {16, 32, 48}) icons.AddIcon(bundle.GetIcon(wxSize(side, side)));
    return icons;
}

}  // namespace

CMainFrame::CMainFrame(wxDocManager* manager, IDocumentOpener* opener)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, AppTitle(), wxDefaultPosition, wxDefaultSize,
                       kFrameStyle),
      m_opener(opener)
{
    SetBackgroundColour(*wxWHITE);
    // The theme paints the background (in that colour), as it does when no
    // one handles the erase event; asked to send that event, wx builds a
    // drawing context for it at every frame that touches the window.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    SetIcons(ApplicationIcons());
    SetMenuBar(LoadMainMenu());
    SetAcceleratorTable(LoadMainAccelerators());
    CreateBars();
    DragAcceptFiles(true);
    // Bound after the base class's own close handler, so this one runs first.
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CMainFrame::OnThemeChange, this);
    Bind(wxEVT_DPI_CHANGED, &CMainFrame::OnThemeChange, this);
    Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
}

wxVisualAttributes CMainFrame::GetDefaultAttributes() const
{
    if (!m_defaultAttributes) m_defaultAttributes = wxDocParentFrame::GetDefaultAttributes();
    return *m_defaultAttributes;
}

void CMainFrame::OnThemeChange(wxEvent& event)
{
    m_defaultAttributes.reset();
    event.Skip();
}

bool CMainFrame::CreateBars()
{
    m_wndToolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT, AFX_IDW_TOOLBAR);
    if (!m_wndToolBar) return false;
    const wxSize buttonSize(kToolbarButtonWidth, kToolbarButtonWidth);
    m_wndToolBar->SetToolBitmapSize(buttonSize);
    for (const ToolbarButton& button : MainToolbarButtons()) {
        if (button.id == 0) {
            m_wndToolBar->AddSeparator();
            continue;
        }
        const wxBitmap picture = ToolPicture(button.iconName, buttonSize);
        const wxBitmap disabled(picture.ConvertToImage().ConvertToDisabled());
        const wxString tooltip = FromUtf8(CommandTooltip(button.id));
        m_wndToolBar->AddTool(button.id, tooltip, picture, disabled, wxITEM_NORMAL, tooltip,
                              FromUtf8(CommandPrompt(button.id)));
    }
    if (!m_wndToolBar->Realize()) return false;
    NameRepeatedButtons();

    constexpr int count = static_cast<int>(std::size(kIndicators));
    m_wndStatusBar = CreateStatusBar(count, wxSTB_SHOW_TIPS | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE,
                                     AFX_IDW_STATUS_BAR);
    if (!m_wndStatusBar) return false;
    int widths[count];
    int styles[count];
    wxClientDC dc(m_wndStatusBar);
    dc.SetFont(m_wndStatusBar->GetFont());
    for (int i = 0; i < count; ++i) {
        if (kIndicators[i] == ID_SEPARATOR) {
            widths[i] = -1;
            styles[i] = wxSB_FLAT;
            continue;
        }
        const wxString text = FromUtf8(LoadStringResource(kIndicators[i]));
        widths[i] = dc.GetTextExtent(PaneSizingText(kIndicators[i])).x + kPaneMargin;
        styles[i] = wxSB_NORMAL;
        m_wndStatusBar->SetStatusText(text, i);
    }
    m_wndStatusBar->SetStatusWidths(count, widths);
    m_wndStatusBar->SetStatusStyles(count, styles);
    m_wndStatusBar->SetStatusText(FromUtf8(LoadStringResource(IDS_IDLE_MESSAGE)), 0);
    return true;
}

// A command's second button is named apart from its first for assistive
// technologies, by its picture.
void CMainFrame::NameRepeatedButtons()
{
    GtkWidget* bar = GtkBar(m_wndToolBar);
    if (!bar) return;
    std::vector<int> seen;
    int position = 0;
    for (const ToolbarButton& button : MainToolbarButtons()) {
        const int at = position++;
        if (button.id == 0) continue;
        if (std::find(seen.begin(), seen.end(), button.id) == seen.end()) {
            seen.push_back(button.id);
            continue;
        }
        GtkToolItem* item = gtk_toolbar_get_nth_item(GTK_TOOLBAR(bar), at);
        GtkWidget* inner = item && GTK_IS_BIN(item) ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
        if (!inner || !button.pictureWord) continue;
        const std::string name = std::string(CommandTooltip(button.id)) + " (" + button.pictureWord + ")";
        atk_object_set_name(gtk_widget_get_accessible(inner), name.c_str());
    }
}

wxToolBar* CMainFrame::OnCreateToolBar(long style, wxWindowID id, const wxString&)
{
    return new CMainToolBar(this, id, style);
}

wxStatusBar* CMainFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name)
{
    auto* bar = new CMainStatusBar(this, id, style, name);
    bar->SetFieldsCount(number);
    return bar;
}

void CMainFrame::ResizeToFit(const wxSize& clientSize)
{
    SetMinClientSize(wxDefaultSize);
    SetMaxClientSize(wxDefaultSize);
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetClientSize(clientSize);
    const wxSize size = GetSize();
    SetSizeHints(size, size);
}

void CMainFrame::UpdateTitle(const wxString& documentTitle)
{
    SetTitle(documentTitle.empty() ? AppTitle() : documentTitle + " - " + AppTitle());
}

CPelorandDoc* CMainFrame::GetActiveDocument() const
{
    wxDocManager* manager = GetDocumentManager();
    return manager ? dynamic_cast<CPelorandDoc*>(manager->GetCurrentDocument()) : nullptr;
}

int CMainFrame::CommandToIndex(int paneId) const
{
    for (int i = 0; i < static_cast<int>(std::size(kIndicators)); ++i)
        if (kIndicators[i] == paneId) return i;
    return -1;
}

wxString CMainFrame::GetPaneText(int paneId) const
{
    const int index = CommandToIndex(paneId);
    return index >= 0 && m_wndStatusBar ? m_wndStatusBar->GetStatusText(index) : wxString();
}

void CMainFrame::SetPaneText(int paneId, const wxString& text)
{
    const int index = CommandToIndex(paneId);
    if (index < 0 || !m_wndStatusBar || m_wndStatusBar->GetStatusText(index) == text) return;
    // Drawn with the window's next frame, after GTK's layout (see CMainStatusBar).
    m_wndStatusBar->SetStatusText(text, index);
}

// Each pane with an id asks its update handler for its text; a disabled
// pane shows nothing, a pane nobody handles keeps its text.
void CMainFrame::UpdateStatusPanes()
{
    if (!m_wndStatusBar || !m_wndStatusBar->IsShown()) return;
    for (int i = 0; i < static_cast<int>(std::size(kIndicators)); ++i) {
        if (kIndicators[i] == ID_SEPARATOR) continue;
        wxUpdateUIEvent event(kIndicators[i]);
        event.SetEventObject(this);
        if (!ProcessWindowEvent(event)) continue;
        wxString text = m_wndStatusBar->GetStatusText(i);
        if (event.GetSetText()) text = event.GetText();
        if (event.GetSetEnabled() && !event.GetEnabled()) text.clear();
        if (text != m_wndStatusBar->GetStatusText(i)) m_wndStatusBar->SetStatusText(text, i);
    }
}

void CMainFrame::OnIdle(wxIdleEvent& event)
{
    UpdateStatusPanes();
    event.Skip();
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    CPelorandDoc* doc = GetActiveDocument();
    // The recording's own loop still runs on the stack and needs the window
    // and the document: even a close that cannot be refused is ignored.
    if (doc && doc->IsRecording()) {
        if (event.CanVeto()) event.Veto();
        return;
    }
    if (doc && event.CanVeto() && !doc->OnSaveModified()) {
        event.Veto();
        return;
    }
    if (doc) {
        // The question has been answered: unsaved edits go with the document.
        doc->Modify(false);
        GetDocumentManager()->CloseDocument(doc, true);
    }
    Destroy();
}

void CMainFrame::OnQueryEndSession(wxCloseEvent& event)
{
    CPelorandDoc* doc = GetActiveDocument();
    if (doc && !doc->OnSaveModified()) {
        event.Veto();
        return;
    }
    if (doc && doc->IsRecording()) {
        AppMessageBox(kMsgStopRecordingFirst, wxOK);
        event.Veto();
    }
}

void CMainFrame::OnAppExit(wxCommandEvent&) { Close(); }

// A menu item chosen runs its command from the main loop, not inside GTK's
// activation of the item: activated through the accessibility bus, that is
// inside the bus's own message, and a dialog's modal loop started there
// left the whole window unreadable until the dialog closed.
bool CMainFrame::TryBefore(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_MENU && dynamic_cast<wxMenu*>(event.GetEventObject())) {
        wxEvent* later = event.Clone();
        later->SetEventObject(this);
        QueueEvent(later);
        return true;
    }
    return wxDocParentFrame::TryBefore(event);
}

namespace {

bool Within(const wxWindow* window, const wxWindow* ancestor)
{
    for (; window; window = window->GetParent())
        if (window == ancestor) return true;
    return false;
}

// The View and Sound keys that work from every control of the window: a
// focused slider would take + and - for itself, and the toolbar's and the
// form's controls keep the rest.
int WindowWideCommand(const wxKeyEvent& event, bool buttonFocused)
{
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers() & ~wxMOD_SHIFT;
    if (modifiers == wxMOD_NONE) {
        if (key == '+' || key == '=' || key == WXK_NUMPAD_ADD) return ID_VIEW_ZOOM_IN;
        if (key == '-' || key == WXK_NUMPAD_SUBTRACT) return ID_VIEW_ZOOM_OUT;
        // A focused button is pressed with Space, as everywhere.
        if (key == WXK_SPACE && !buttonFocused && !event.ShiftDown()) return ID_SOUND_PLAY_PAUSE;
    }
    if (event.GetModifiers() == wxMOD_CONTROL && (key == '0' || key == WXK_NUMPAD0)) return ID_VIEW_ZOOM_FIT;
    return 0;
}

}  // namespace

void CMainFrame::OnCharHook(wxKeyEvent& event)
{
    wxWindow* focus = FindFocus();
    const bool buttonFocused = ToolbarHasFocus() || dynamic_cast<wxButton*>(focus);
    const int command = Within(focus, this) ? WindowWideCommand(event, buttonFocused) : 0;
    if (!command) {
        event.Skip();
        return;
    }
    wxUpdateUIEvent state(command);
    state.SetEventObject(this);
    ProcessWindowEvent(state);
    if (state.GetSetEnabled() && !state.GetEnabled()) return;
    wxCommandEvent run(wxEVT_MENU, command);
    run.SetEventObject(this);
    ProcessWindowEvent(run);
}

// The toolbar's buttons are GTK's own, unknown to wx's focus.
bool CMainFrame::ToolbarHasFocus() const
{
    GtkWidget* bar = GtkBar(m_wndToolBar);
    GtkWidget* focus = GTK_IS_WINDOW(m_widget) ? gtk_window_get_focus(GTK_WINDOW(m_widget)) : nullptr;
    return bar && focus && (focus == bar || gtk_widget_is_ancestor(focus, bar));
}

// F6 and Shift+F6 move between the window's two panes, the toolbar and the
// sound's form, as GTK programs do; the form gets back the control that had
// the focus there.
void CMainFrame::OnNextPane(wxCommandEvent&)
{
    if (!m_wndToolBar || !m_wndToolBar->IsShown()) return;
    wxWindow* focus = FindFocus();
    if (!ToolbarHasFocus()) {
        m_formFocus = focus;
        if (GtkWidget* bar = GtkBar(m_wndToolBar)) gtk_widget_child_focus(bar, GTK_DIR_TAB_FORWARD);
        return;
    }
    if (m_formFocus && Within(m_formFocus.get(), this) && m_formFocus->IsShownOnScreen() &&
        m_formFocus->IsEnabled()) {
        m_formFocus->SetFocus();
        return;
    }
    for (wxWindow* child : GetChildren())
        if (child != m_wndToolBar && child != m_wndStatusBar && child->IsShown()) {
            child->SetFocus();   // a form gives it to its first control
            return;
        }
}

void CMainFrame::OnViewToolbar(wxCommandEvent&)
{
    if (!m_wndToolBar) return;
    m_wndToolBar->Show(!m_wndToolBar->IsShown());
    SendSizeEvent();
}

void CMainFrame::OnViewStatusBar(wxCommandEvent&)
{
    if (!m_wndStatusBar) return;
    m_wndStatusBar->Show(!m_wndStatusBar->IsShown());
    SendSizeEvent();
}

void CMainFrame::OnUpdateViewToolbar(wxUpdateUIEvent& event)
{
    event.Check(m_wndToolBar && m_wndToolBar->IsShown());
}

void CMainFrame::OnUpdateViewStatusBar(wxUpdateUIEvent& event)
{
    event.Check(m_wndStatusBar && m_wndStatusBar->IsShown());
}

// Commands that nothing handles are shown disabled.
void CMainFrame::OnUpdateNoHandler(wxUpdateUIEvent& event) { event.Enable(false); }

bool CMainFrame::IsRecording() const
{
    const CPelorandDoc* doc = GetActiveDocument();
    return doc && doc->IsRecording();
}

// While a recording runs, files are neither opened from the list nor
// dropped: opening one would close the recording's device.
void CMainFrame::OnUpdateRecentFile(wxUpdateUIEvent& event) { event.Enable(!IsRecording()); }

void CMainFrame::OnDropFiles(wxDropFilesEvent& event)
{
    if (!m_opener || IsRecording()) return;
    for (int i = 0; i < event.GetNumberOfFiles(); ++i) m_opener->OpenDocumentFile(event.GetFiles()[i]);
}

void CMainFrame::OnRecentFile(wxCommandEvent& event)
{
    const int index = event.GetId() - ID_FILE_MRU_FILE1;
    if (m_opener && !IsRecording() && index >= 0 && index < static_cast<int>(m_recentFiles.size()))
        m_opener->OpenRecentFile(index);
}

void CMainFrame::SetRecentFiles(const wxArrayString& files)
{
    wxMenuBar* bar = GetMenuBar();
    wxMenu* fileMenu = bar ? bar->GetMenu(0) : nullptr;
    if (!fileMenu) return;
    for (int i = 0; i < kRecentFileCount; ++i)
        if (fileMenu->FindItem(ID_FILE_MRU_FILE1 + i)) fileMenu->Destroy(ID_FILE_MRU_FILE1 + i);
    if (m_recentSeparator) {
        fileMenu->Destroy(m_recentSeparator);
        m_recentSeparator = nullptr;
    }
    m_recentFiles = files;
    if (files.empty()) return;

    size_t position = 0;
    fileMenu->FindChildItem(ID_APP_EXIT, &position);
    const wxString prompt = FromUtf8(CommandPrompt(ID_FILE_MRU_FILE1));
    for (size_t i = 0; i < files.size() && i < kRecentFileCount; ++i) {
        wxString label = files[i];
        label.Replace("&", "&&");
        fileMenu->Insert(position++, ID_FILE_MRU_FILE1 + static_cast<int>(i),
                         wxString::Format("&%zu %s", i + 1, label), prompt);
    }
    m_recentSeparator = fileMenu->InsertSeparator(position);
}
