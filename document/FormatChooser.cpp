/*
 * Runs a modal dialog with two linked lists, format tags and their attributes, and hands the
 * chosen format back to the caller. The constructor walks a fixed set of candidates and asks the
 * hook about each tag, then about the formats of an accepted tag; what passes is kept in m_listed,
 * and m_tags and m_attributes lead from list rows back to it. The hook's verdict travels through
 * the dialog's message result. ChooseFormat sets the file-wide document pointer before it builds
 * the dialog, because FormatChooserHook answers only while that pointer is set.
 */
#include "document/FormatChooser.h"

#include <algorithm>
#include <iterator>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "document/UserPrompts.h"

namespace {

constexpr const char* kFormatPaneText = "%s, %d Hz %d bit %s";
constexpr const char* kTagLabel = "&Format:";
constexpr const char* kAttributesLabel = "&Attributes:";
constexpr const char* kAttributesText = "%u Hz, %u bit, %s";
constexpr const char* kChannelsMono = "mono";
constexpr const char* kChannelsStereo = "stereo";
constexpr const char* kChannelsMany = "%d channels";

struct TagName {
    int tag;
    const char* name;
};
// The order here is the order of the tag list. A further tag would get 8 bit candidates only, from
// DescribableFormats, and FormatChooserHook would refuse it until its tag test names it.
constexpr TagName kTagNames[] = {
    {WAVE_FORMAT_PCM, "PCM"},
    {WAVE_FORMAT_ALAW, "CCITT A-Law"},
    {WAVE_FORMAT_MULAW, "CCITT u-Law"},
};

// Every format the chooser can describe: the three tags the program knows,
// at the usual rates, 8 and 16 bit linear, 8 bit G.711, mono and stereo.
// What of it is listed is the hook's decision.
constexpr std::uint32_t kRates[] = {8000, 11025, 16000, 22050, 44100};
constexpr std::uint16_t kChannelCounts[] = {1, 2};

WAVEFORMATEX MakeFormat(int tag, std::uint32_t rate, std::uint16_t bits, std::uint16_t channels)
{
    WAVEFORMATEX format;
    format.wFormatTag = static_cast<std::uint16_t>(tag);
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    // Bytes for one sample of all channels: 16 bit stereo gives 2 * 16 / 8 = 4. The byte rate
    // below builds on it: 8000 Hz 16 bit mono gives 8000 * 2 = 16000.
    format.nBlockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    format.cbSize = 0;
    return format;
}

std::vector<WAVEFORMATEX> DescribableFormats(int tag)
{
    std::vector<WAVEFORMATEX> formats;
    const std::vector<std::uint16_t> bits =
        tag == WAVE_FORMAT_PCM ? std::vector<std::uint16_t>{8, 16} : std::vector<std::uint16_t>{8};
    // The nesting sets the order of the attribute list: by rate, then depth, then channels. PCM
    // yields 5 * 2 * 2 = 20 formats, each G.711 tag 10.
    for (std::uint32_t rate : kRates)
        for (std::uint16_t depth : bits)
            for (std::uint16_t channels : kChannelCounts) formats.push_back(MakeFormat(tag, rate, depth, channels));
    return formats;
}

// Leaves out the block size, byte rate and cbSize, so a format whose derived fields differ still
// counts as the same.
bool SameShape(const WAVEFORMATEX& a, const WAVEFORMATEX& b)
{
    return a.wFormatTag == b.wFormatTag && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample && a.nChannels == b.nChannels;
}

// Set only while ChooseFormat runs the dialog.
CPelorandDoc* g_chooserDoc = nullptr;

// Clears the pointer on every way out of ChooseFormat. It sets null and not the earlier value, so
// two scopes must not overlap.
class ChooserDocumentScope {
public:
    explicit ChooserDocumentScope(CPelorandDoc* document) { g_chooserDoc = document; }
    ~ChooserDocumentScope() { g_chooserDoc = nullptr; }
    ChooserDocumentScope(const ChooserDocumentScope&) = delete;
    ChooserDocumentScope& operator=(const ChooserDocumentScope&) = delete;
};

}  // namespace

const char* GetFormatTagName(int tag)
{
    for (const TagName& entry : kTagNames)
        if (entry.tag == tag) return entry.name;
    return "";
}

// Counts other than 1 and 2 are written as numbers: 6 gives "6 channels".
wxString GetChannelsText(int channels)
{
    if (channels == 1) return kChannelsMono;
    if (channels == 2) return kChannelsStereo;
    return wxString::Format(kChannelsMany, channels);
}

wxString GetFormatPaneText(const WAVEFORMATEX& format)
{
    return wxString::Format(kFormatPaneText, GetFormatTagName(format.wFormatTag),
                            static_cast<int>(format.nSamplesPerSec), static_cast<int>(format.wBitsPerSample),
                            GetChannelsText(format.nChannels));
}

CFormatChooserDlg::CFormatChooserDlg(wxWindow* parent, const wxString& title, const WAVEFORMATEX& initial,
                                     FormatChooserHookProc hook)
    : wxDialog(parent, wxID_ANY, title)
{
    for (const TagName& entry : kTagNames) {
        // The hook is called before either list control exists, so it may set the message result
        // but must not ask for the selection. A refused tag skips the questions about its formats.
        if (!Asks(hook, FORMATCHOOSE_FORMATTAG_VERIFY, entry.tag)) continue;
        bool listedAny = false;
        for (const WAVEFORMATEX& format : DescribableFormats(entry.tag)) {
            // The address points into a temporary vector that ends with this loop; a hook must not
            // keep it.
            if (!Asks(hook, FORMATCHOOSE_FORMAT_VERIFY, reinterpret_cast<std::intptr_t>(&format))) continue;
            m_listed.push_back(format);
            listedAny = true;
        }
        // A tag whose formats were all refused is left out, so every listed tag has at least one
        // attribute row.
        if (listedAny) m_tags.push_back(entry.tag);
    }

    m_tagList = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                             kChooserTagListName);
    for (int tag : m_tags) m_tagList->Append(GetFormatTagName(tag));
    m_attributeList = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                   wxDefaultValidator, kChooserAttributeListName);
    // wxEVT_CHOICE comes from the user's choice only. Code that calls SetSelection on the tag list
    // has to refill the attributes itself.
    m_tagList->Bind(wxEVT_CHOICE, &CFormatChooserDlg::OnTagChanged, this);

    auto* grid = new wxFlexGridSizer(2, wxSize(FromDIP(8), FromDIP(8)));
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, kTagLabel), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_tagList, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, kAttributesLabel), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_attributeList, 1, wxEXPAND);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, FromDIP(12));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizer(top);

    // Wide enough for the longest attribute text whatever is listed first.
    int longest = 0;
    for (const TagName& entry : kTagNames)
        for (const WAVEFORMATEX& format : DescribableFormats(entry.tag))
            longest = std::max(longest, m_attributeList->GetTextExtent(GetAttributesText(format)).x);
    m_attributeList->SetMinSize(wxSize(m_attributeList->GetSizeFromTextSize(longest).x, -1));
    // If PCM 44100 Hz stereo is asked for and only PCM 8000 Hz 16 bit mono is listed, the PCM tag
    // is kept and its first row selected. With no tags at all, tag 0 matches nothing and both
    // lists stay empty.
    if (!SelectFormat(initial)) {
        const auto sameTag = std::find(m_tags.begin(), m_tags.end(), initial.wFormatTag);
        const int tag = sameTag != m_tags.end() ? *sameTag : (m_tags.empty() ? 0 : m_tags.front());
        const auto index = std::find(m_tags.begin(), m_tags.end(), tag) - m_tags.begin();
        if (!m_tags.empty()) m_tagList->SetSelection(static_cast<int>(index));
        FillAttributes(tag);
        if (!m_attributes.empty()) m_attributeList->SetSelection(0);
    }
    // The button was created with the button sizer above; with nothing listed there is nothing to
    // confirm.
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(!m_listed.empty());
    Fit();
    CentreOnParent();
}

// The result is cleared before each question so that an earlier verdict cannot count for this one.
// A hook that returns nonzero without setting a result therefore refuses the subject.
bool CFormatChooserDlg::Asks(FormatChooserHookProc hook, std::uintptr_t kind, std::intptr_t subject)
{
    if (!hook) return true;
    m_msgResult = 0;
    if (hook(*this, MM_ACM_FORMATCHOOSE, kind, subject) == 0) return true;
    return m_msgResult != 0;
}

std::vector<int> CFormatChooserDlg::GetListedTags() const { return m_tags; }

// Row r of the attribute list stands for m_listed[m_attributes[r]], so the list and the vector are
// cleared and filled together. No row is selected afterwards; that is left to the caller.
void CFormatChooserDlg::FillAttributes(int tag)
{
    m_attributeList->Clear();
    m_attributes.clear();
    for (std::size_t i = 0; i < m_listed.size(); ++i) {
        if (m_listed[i].wFormatTag != tag) continue;
        m_attributes.push_back(i);
        m_attributeList->Append(GetAttributesText(m_listed[i]));
    }
}

void CFormatChooserDlg::OnTagChanged(wxCommandEvent&)
{
    const int selection = m_tagList->GetSelection();
    if (selection == wxNOT_FOUND) return;
    // Tags were appended in the order of m_tags, so the row is also the index. The attributes
    // start again at their first row; the former rate is not carried over.
    FillAttributes(m_tags[static_cast<std::size_t>(selection)]);
    if (!m_attributes.empty()) m_attributeList->SetSelection(0);
}

// Both searches come before any change, so a format that is not listed leaves the current
// selection as it was.
bool CFormatChooserDlg::SelectFormat(const WAVEFORMATEX& format)
{
    const auto tag = std::find(m_tags.begin(), m_tags.end(), format.wFormatTag);
    if (tag == m_tags.end()) return false;
    const auto listed = std::find_if(m_listed.begin(), m_listed.end(),
                                     [&](const WAVEFORMATEX& candidate) { return SameShape(candidate, format); });
    if (listed == m_listed.end()) return false;
    m_tagList->SetSelection(static_cast<int>(tag - m_tags.begin()));
    FillAttributes(*tag);
    const auto wanted = static_cast<std::size_t>(listed - m_listed.begin());
    // The row is always found: the listed format has this tag, and FillAttributes has just
    // recorded every index with it.
    const auto row = std::find(m_attributes.begin(), m_attributes.end(), wanted);
    m_attributeList->SetSelection(static_cast<int>(row - m_attributes.begin()));
    return true;
}

WAVEFORMATEX CFormatChooserDlg::GetSelectedFormat() const
{
    const int row = m_attributeList->GetSelection();
    // The empty format returned here has tag 0, which ChooseFormat takes as a cancel.
    if (row == wxNOT_FOUND || static_cast<std::size_t>(row) >= m_attributes.size()) return {};
    return m_listed[m_attributes[static_cast<std::size_t>(row)]];
}

wxString CFormatChooserDlg::GetAttributesText(const WAVEFORMATEX& format)
{
    return wxString::Format(kAttributesText, static_cast<unsigned>(format.nSamplesPerSec),
                            static_cast<unsigned>(format.wBitsPerSample), GetChannelsText(format.nChannels));
}

MMRESULT ChooseFormat(CPelorandDoc* document, WAVEFORMATEX& format)
{
    // Must stand before the dialog, whose constructor already calls the hook. With a null document
    // the hook answers nothing and all 40 candidates are listed.
    ChooserDocumentScope scope(document);
    wxWindow* owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    CFormatChooserDlg dialog(owner, kChooserTitle, format, FormatChooserHook);
    if (Prompts().RunModal(dialog) != wxID_OK) return ACMERR_CANCELED;
    const WAVEFORMATEX chosen = dialog.GetSelectedFormat();
    if (chosen.wFormatTag == 0) return ACMERR_CANCELED;
    // Written only after a valid choice, so a cancelled dialog leaves the caller's format
    // untouched.
    format = chosen;
    return MMSYSERR_NOERROR;
}

CPelorandDoc* GetChooserDocument() { return g_chooserDoc; }

int FormatChooserHook(CFormatChooserDlg& dialog, unsigned message, std::uintptr_t wparam, std::intptr_t lparam)
{
    // Returning 0 means unanswered, and Asks then lists the subject.
    if (!g_chooserDoc || message != MM_ACM_FORMATCHOOSE) return 0;
    switch (wparam) {
    case FORMATCHOOSE_FORMATTAG_VERIFY: {
        const auto tag = static_cast<int>(lparam);
        // The verdict is the message result; the returned 1 only says that the question was
        // answered, also for a refusal.
        dialog.SetMessageResult(tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_ALAW || tag == WAVE_FORMAT_MULAW);
        return 1;
    }
    case FORMATCHOOSE_FORMAT_VERIFY: {
        const auto* format = reinterpret_cast<const WAVEFORMATEX*>(lparam);
        if (!format) return 0;
        // PCM 8000 Hz 8 bit mono passes this test but fails on its depth, so it gets result 0 and
        // is left out. A-law at 11025 Hz fails here already.
        const bool mono8000 = format->nChannels == 1 && format->nSamplesPerSec == 8000;
        switch (format->wFormatTag) {
        case WAVE_FORMAT_PCM: dialog.SetMessageResult(mono8000 && format->wBitsPerSample == 16); return 1;
        case WAVE_FORMAT_ALAW:
        case WAVE_FORMAT_MULAW: dialog.SetMessageResult(mono8000 && format->wBitsPerSample == 8); return 1;
        default: return 0;
        }
    }
    default: return 0;
    }
}

// The texts are string literals, so the caller frees nothing. ACMERR_CANCELED has no text and
// gives the empty string.
const char* GetChooserErrorText(MMRESULT code)
{
    switch (code) {
    case MMSYSERR_INVALHANDLE: return "The specified handle is invalid.";
    case MMSYSERR_INVALFLAG: return "At least one flag is invalid.";
    case MMSYSERR_INVALPARAM: return "At least one parameter is invalid.";
    case ACMERR_NOTPOSSIBLE: return "The allocated memory buffer was too small.";
    default: return "";
    }
}
