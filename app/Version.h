#pragma once
// The program's name and version as the About box and --version show it.

inline constexpr const char* kPelorandVersionText = "Pelorand, ver. 1.12";
