/*
 * Runs the platform's open or save dialog around one request, m_dialog, which carries both the
 * question and the answer. The constructor fills the request in, DoModal completes it from the
 * remembered settings, asks until the folder is acceptable or the user cancels, and then copies
 * the choice back into the public members. A caller with a profile key of its own calls
 * LoadSettings before DoModal and SaveSettings after it, because DoModal itself writes only the
 * shared entry.
 */
#include "document/SoundFileDialog.h"

#include <climits>

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>

#include "document/Profile.h"

namespace {

constexpr const char* kSettingsValue = "%d,%s";

// The leading decimal number of `text` (a sign allowed), 0 when it has none.
int LeadingNumber(const wxString& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.length() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    bool digits = false;
    for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        // Growth stops once the value passes INT_MAX, so a long run of digits cannot overflow long
        // long, and the clamps below bring the result into int's range: "2,/home/a" gives 2,
        // "3000000000" gives INT_MAX.
        if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
    }
    if (!digits) return 0;
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

CSoundFileDialog::CSoundFileDialog(bool openFileDialog, const wxString& defaultExt, const wxString& fileName,
                                   long flags, const wxString& filter, wxWindow*)
{
    m_dialog.save = !openFileDialog;
    m_dialog.defaultExt = defaultExt;
    m_dialog.fileName = fileName;
    m_dialog.filter = ToDialogFilter(filter);
    if (flags & OFN_OVERWRITEPROMPT) m_dialog.style |= wxFD_OVERWRITE_PROMPT;
    if (flags & OFN_FILEMUSTEXIST) m_dialog.style |= wxFD_FILE_MUST_EXIST;
    // A file that must exist needs an existing folder as well, so either flag turns on the check
    // in DoModal.
    m_pathMustExist = (flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0;
}

void CSoundFileDialog::LoadSettings(const wxString& key)
{
    const wxString value = GetProfileString(key);
    m_nFilterIndex = LeadingNumber(value);
    // Only the first comma separates, so a folder may contain commas: "2,/a,b" gives filter 2 and
    // folder "/a,b". Without a comma the folder is empty, which sends DoModal to the shared entry.
    const int comma = value.Find(',');
    m_strFolder = comma == wxNOT_FOUND ? wxString() : value.Mid(static_cast<std::size_t>(comma) + 1);
}

void CSoundFileDialog::SaveSettings(const wxString& key)
{
    WriteProfileString(key, wxString::Format(kSettingsValue, GetSelectedFilterIndex(), m_strFolder));
}

int CSoundFileDialog::DoModal()
{
    if (!m_strTitle.empty()) m_dialog.title = m_strTitle;
    if (m_strFolder.empty())
        LoadSettings(kProfileFile);
    else
        m_bFolderPreset = true;
    // The remembered filter is selected whichever entry it came from.
    SelectFilter(m_nFilterIndex);
    if (m_dialog.folder.empty()) m_dialog.folder = m_strFolder;
    if (m_dialog.defaultExt.empty())
        m_dialog.defaultExt = m_strDefExt;
    else
        m_bDefExtPreset = true;

    for (;;) {
        // Cancel leaves before SaveSettings, so the profile keeps its old entry.
        if (!Prompts().ChooseFile(m_dialog)) return wxID_CANCEL;
        const wxString folder = FolderOfChoice(m_dialog.path);
        if (!m_pathMustExist || wxDirExists(folder)) break;
        // The classic dialog stays open on such a name; this one opens again.
        AppMessageBox(wxString::Format(kMsgFolderMissing, folder), wxOK | wxICON_EXCLAMATION);
        m_dialog.fileName = wxFileName(m_dialog.path).GetFullName();
    }
    m_strFolder = FolderOfChoice(m_dialog.path);
    m_nFilterIndex = GetSelectedFilterIndex();
    if (!m_bFolderPreset) SaveSettings(kProfileFile);
    return wxID_OK;
}

wxString CSoundFileDialog::ToDialogFilter(const wxString& filter)
{
    // "Wave|*.wav|All|*.*||" splits into four texts and two empty ones; dropping the empty ones
    // leaves two pairs, which become "Wave|*.wav|All|*".
    wxArrayString parts = wxStringTokenize(filter, "|", wxTOKEN_RET_EMPTY_ALL);
    while (!parts.empty() && parts.back().empty()) parts.pop_back();
    wxString result;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        wxString patterns;
        for (const wxString& pattern : wxStringTokenize(parts[i + 1], ";")) {
            if (!patterns.empty()) patterns += ";";
            patterns += pattern == "*.*" ? wxString("*") : pattern;
        }
        if (!result.empty()) result += "|";
        result += parts[i] + "|" + patterns;
    }
    return result;
}

wxString CSoundFileDialog::FolderOfChoice(const wxString& path)
{
    const int slash = path.Find('/', true);
    if (slash == wxNOT_FOUND) return path;
    if (slash == 0) return "/";
    return path.Left(static_cast<std::size_t>(slash));
}

int CSoundFileDialog::FilterCount() const
{
    if (m_dialog.filter.empty()) return 0;
    return static_cast<int>(wxStringTokenize(m_dialog.filter, "|", wxTOKEN_RET_EMPTY_ALL).size() / 2);
}

void CSoundFileDialog::SelectFilter(int index)
{
    // Turns the 1-based index into the request's 0-based one: with two filters, 2 selects entry 1,
    // while 0 (nothing remembered) and 3 both select entry 0.
    m_dialog.filterIndex = index >= 1 && index <= FilterCount() ? index - 1 : 0;
}
