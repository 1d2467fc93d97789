/*
 * Builds the filter text for opening sound files and widens the native GTK dialog's filters so
 * that they ignore letter case. OpenFileFilter puts entries made from ForeignSoundTypes between
 * the caller's wave and all-files entries. MatchAnyLetterCase parses a filter text again and pairs
 * its entries with the GTK filters by position, so it needs the text the dialog was created with.
 */
#include "document/FileDialogFilters.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/filefn.h>
#include <wx/tokenzr.h>

#include "core/ForeignSoundTypes.h"

namespace {

constexpr const char* kOtherSoundFiles = "Other Sound Files";

// "*.aiff;*.aif" for the extensions.
wxString Patterns(const std::vector<std::string>& extensions)
{
    wxString patterns;
    for (const std::string& extension : extensions)
        patterns << (patterns.empty() ? "" : ";") << "*." << wxString::FromUTF8(extension);
    return patterns;
}

// "desc (patterns)|patterns".
wxString Entry(const wxString& description, const wxString& patterns)
{
    return description + " (" + patterns + ")|" + patterns;
}

}  // namespace

wxString AnyLetterCasePattern(const wxString& pattern)
{
    wxString result;
    bool inBrackets = false;   // a bracket expression of the pattern is kept whole
    for (const wxUniChar c : pattern) {
        const wxString lower = wxString(c).Lower();
        const wxString upper = wxString(c).Upper();
        // A bracket that is never closed leaves the rest of the pattern unchanged.
        if (c == '[') inBrackets = true;
        // Digits, dots and stars have equal lower and upper forms and are copied: "*.g72" becomes
        // "*.[gG]72".
        if (!inBrackets && lower != upper)
            result << '[' << lower << upper << ']';
        else
            result << c;
        if (c == ']') inBrackets = false;
    }
    return result;
}

void MatchAnyLetterCase(wxFileDialog& dialog, const wxString& filter)
{
    GtkWidget* widget = dialog.GetHandle();
    if (!widget || !GTK_IS_FILE_CHOOSER(widget)) return;
    wxArrayString descriptions;
    wxArrayString patterns;
    if (wxParseCommonDialogsFilter(filter, descriptions, patterns) <= 0) return;

    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(widget));
    std::size_t index = 0;
    // Stops at the shorter of the two lists, so a surplus entry on either side is left alone.
    for (GSList* item = filters; item && index < patterns.size(); item = item->next, ++index) {
        for (const wxString& pattern : wxStringTokenize(patterns[index], ";")) {
            const wxString anyCase = AnyLetterCasePattern(pattern);
            // An unchanged pattern is already in the filter and would only be added twice.
            if (anyCase != pattern)
                gtk_file_filter_add_pattern(GTK_FILE_FILTER(item->data), anyCase.utf8_str());
        }
    }
    // Only the list cells belong to the caller; the filters in them stay the dialog's.
    g_slist_free(filters);
}

wxString OpenFileFilter(const wxString& waveFilter, const wxString& allFiles)
{
    const std::vector<ForeignSoundType> types = ForeignSoundTypes();
    std::vector<std::string> every;
    wxString kinds;
    for (const ForeignSoundType& type : types) {
        // Kinds may share an extension; the joint entry names it once, at its first appearance.
        // Kinds with a, b and b, c give "*.a;*.b;*.c".
        for (const std::string& extension : type.extensions)
            if (std::find(every.begin(), every.end(), extension) == every.end())
                every.push_back(extension);
        kinds << "|" << Entry(wxString::FromUTF8(type.name), Patterns(type.extensions));
    }
    wxString filter = waveFilter;
    // Each entry in kinds brings its own leading "|". Without a single extension the kinds are
    // dropped too, leaving the two entries of the caller.
    if (!every.empty())
        filter << "|" << Entry(kOtherSoundFiles, Patterns(every)) << kinds;
    return filter + "|" + allFiles;
}
