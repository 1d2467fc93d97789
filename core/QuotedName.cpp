/*
 * Both entry points return the input unchanged unless it holds a control character; otherwise one
 * shared escaper rewrites it byte by byte, and only the name gets surrounding quotes.
 */
#include "core/QuotedName.h"

#include <algorithm>
#include <cstdio>

namespace {

bool IsControl(char c)
{
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below 0x20
    // without the cast.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// `c` escaped; quotes and backslashes only where the text is quoted.
void Append(std::string& out, char c, bool quoted)
{
    switch (c) {
        case '\n': out += "\\n"; return;
        case '\t': out += "\\t"; return;
        case '\r': out += "\\r"; return;
        case '"':
        case '\\':
            if (quoted) out += '\\';
            out += c;
            return;
        default:
            break;
    }
    if (IsControl(c)) {
        // The longest result is a backslash, three digits and the terminator, 5 bytes: 0x1B
        // becomes \033.
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
        out += octal;
    } else {
        out += c;
    }
}

std::string Escaped(std::string_view text, bool quoted)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) Append(out, c, quoted);
    return out;
}

}  // namespace

std::string QuotedName(std::string_view name)
{
    if (std::none_of(name.begin(), name.end(), IsControl)) return std::string(name);
    return "\"" + Escaped(name, true) + "\"";
}

std::string OneLine(std::string_view text)
{
    if (std::none_of(text.begin(), text.end(), IsControl)) return std::string(text);
    return Escaped(text, false);
}
