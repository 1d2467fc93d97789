#pragma once
// File names and texts as parts of one line of a message: a name with a
// line break (or another control character) in it must not split the line
// nor be mistaken for two.

#include <string>
#include <string_view>

// The name as it is, or, when it holds a control character, in double
// quotes with C escapes (\n, \t, \\, \", \ooo), as git writes such names.
std::string QuotedName(std::string_view name);
// The text with every control character escaped as above, unquoted.
std::string OneLine(std::string_view text);
