#pragma once
// The program keeps text in UTF-8 std::strings; wx keeps its own strings.
// Text crosses between the two here.

#include <string>
#include <string_view>

#include <wx/string.h>

inline wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

inline std::string ToUtf8(const wxString& text) { return std::string(text.utf8_str()); }
