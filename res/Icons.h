#pragma once
// Icon resources 128 to 131 (SVG pictures built into the program from
// res/icons/) and the icon names they are installed under.

#include <string_view>

// The SVG text of icon resource `id`; empty when there is none.
std::string_view IconSvg(int id);
