#pragma once
// The audio format chooser of Convert: a modal dialog that lists the wave
// formats its hook accepts, starts on a given format and returns the one the
// user picked. The hook of the document decides what is listed; without a
// hook, or when the hook leaves a question unanswered, a format is listed.

#include <cstdint>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "core/SoundFormat.h"
#include "platform/ResultCodes.h"

class CPelorandDoc;
class wxChoice;

// Result codes of the chooser besides the common MMSYSERR_ ones (0: a
// format was chosen).
inline constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
inline constexpr MMRESULT ACMERR_CANCELED = 515;

// The question the chooser puts to its hook, and its two kinds: is this
// format tag listed (lparam: the tag), is this format listed (lparam: the
// address of a WAVEFORMATEX).
inline constexpr unsigned MM_ACM_FORMATCHOOSE = 0x8000;
inline constexpr std::uintptr_t FORMATCHOOSE_FORMATTAG_VERIFY = 0;
inline constexpr std::uintptr_t FORMATCHOOSE_FORMAT_VERIFY = 1;

inline constexpr const char* kChooserTitle = "Choose Audio Format";
// Window names of the chooser's two lists.
inline constexpr const char* kChooserTagListName = "formatTags";
inline constexpr const char* kChooserAttributeListName = "formatAttributes";
// Shown by Convert when the chooser fails.
inline constexpr const char* kMsgChooserLoadError = "Error in loading the common ACM dialog:\n";
inline constexpr const char* kMsgChooserNoDriver =
    "The ACM probably has no drivers installed and\nenabled for filter operations.";

// Names of the format tags and channel counts, as the format pane and the
// chooser show them. An unknown tag has the empty name.
const char* GetFormatTagName(int tag);
wxString GetChannelsText(int channels);
// "PCM, 8000 Hz 16 bit mono": a format as the format pane shows it.
wxString GetFormatPaneText(const WAVEFORMATEX& format);

class CFormatChooserDlg;
// A hook answers a question by setting the dialog's message result (1:
// list it, 0: leave it out) and returning 1; returning 0 leaves the
// decision to the chooser, which then lists it.
using FormatChooserHookProc = int (*)(CFormatChooserDlg& dialog, unsigned message, std::uintptr_t wparam,
                                      std::intptr_t lparam);

class CFormatChooserDlg : public wxDialog {
public:
    // Lists what `hook` accepts (everything when `hook` is null) and selects
    // `initial`, or the nearest listed format: same tag, else the first.
    CFormatChooserDlg(wxWindow* parent, const wxString& title, const WAVEFORMATEX& initial,
                      FormatChooserHookProc hook);

    // Every format listed, grouped by tag in the order of the tag list.
    const std::vector<WAVEFORMATEX>& GetListedFormats() const { return m_listed; }
    std::vector<int> GetListedTags() const;
    // Selects `format` when it is listed (tag, rate, bits and channels).
    bool SelectFormat(const WAVEFORMATEX& format);
    // The selected format, all 18 bytes; tag 0 when nothing is listed.
    WAVEFORMATEX GetSelectedFormat() const;
    // The attributes as the list shows them, e.g. "8000 Hz, 16 bit, mono".
    static wxString GetAttributesText(const WAVEFORMATEX& format);

    // Where a hook puts its verdict.
    void SetMessageResult(long result) { m_msgResult = result; }
    long GetMessageResult() const { return m_msgResult; }

private:
    bool Asks(FormatChooserHookProc hook, std::uintptr_t kind, std::intptr_t subject);
    void FillAttributes(int tag);
    void OnTagChanged(wxCommandEvent& event);

    std::vector<WAVEFORMATEX> m_listed;
    std::vector<int> m_tags;                // in the order of the tag list
    std::vector<std::size_t> m_attributes;  // m_listed indices of the attribute list
    wxChoice* m_tagList = nullptr;
    wxChoice* m_attributeList = nullptr;
    long m_msgResult = 0;
};

// Runs the chooser for `document` through the dialog seam. `format` holds
// the initial selection and, when 0 is returned, the chosen format.
// Returns 0, or ACMERR_CANCELED when the user closed it without choosing.
MMRESULT ChooseFormat(CPelorandDoc* document, WAVEFORMATEX& format);
// The document whose chooser is open; null at all other times.
CPelorandDoc* GetChooserDocument();
// Convert's hook: lists PCM 8000 Hz 16 bit mono and A-law and mu-law
// 8000 Hz 8 bit mono, the formats the conversions produce.
int FormatChooserHook(CFormatChooserDlg& dialog, unsigned message, std::uintptr_t wparam, std::intptr_t lparam);
// The text of a chooser result code; empty for codes without one.
const char* GetChooserErrorText(MMRESULT code);
