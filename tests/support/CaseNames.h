#pragma once
// The row of a table of cases as the name of a test of its own: GoogleTest
// names take letters, digits and '_' only ("playing, told to end" becomes
// "playing_told_to_end").

#include <cctype>
#include <string>
#include <string_view>

namespace test_support {

inline std::string CaseName(std::string_view text)
{
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

}  // namespace test_support
