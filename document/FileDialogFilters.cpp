/*
 * Widens the filters of a native GTK file dialog: wx's filter text is parsed again and each
 * pattern with letters gets a bracketed twin in the matching GTK filter, beside the original.
 */
#include "document/FileDialogFilters.h"

#include <gtk/gtk.h>

#include <wx/arrstr.h>
#include <wx/filefn.h>
#include <wx/tokenzr.h>

wxString AnyLetterCasePattern(const wxString& pattern)
{
    wxString result;
    bool inBrackets = false;   // a bracket expression of the pattern is kept whole
    for (const wxUniChar c : pattern) {
        const wxString lower = wxString(c).Lower();
        const wxString upper = wxString(c).Upper();
        // Set before the test and cleared only after "]" is copied, so "[ab]c" becomes "[ab][cC]"
        // without nested brackets.
        if (c == '[') inBrackets = true;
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
    // The n-th native filter belongs to the n-th parsed entry; the shorter list ends the walk.
    for (GSList* item = filters; item && index < patterns.size(); item = item->next, ++index) {
        for (const wxString& pattern : wxStringTokenize(patterns[index], ";")) {
            const wxString anyCase = AnyLetterCasePattern(pattern);
            if (anyCase != pattern)
                gtk_file_filter_add_pattern(GTK_FILE_FILTER(item->data), anyCase.utf8_str());
        }
    }
    // Frees the list cells only; the filters still belong to the dialog.
    g_slist_free(filters);
}
