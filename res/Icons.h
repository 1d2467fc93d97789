#pragma once
// Icon resources 128 to 131: SVG pictures built into the program from
// res/icons/ when the build is configured.

#include <string_view>

// The SVG text of icon resource `id`; empty when there is none.
std::string_view IconSvg(int id);
