#pragma once
// Letter case of names the program compares: switches, extensions, port
// names. ASCII only; other bytes (UTF-8) stay as they are.

#include <string>
#include <string_view>

inline std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}
