#pragma once
// The ticks of a time ruler: the finest step that leaves room for a label,
// and the labels' texts. The waveform's ruler and the printed page's use them.

#include <cstdint>
#include <string>

// The step between ticks, in milliseconds, when a pixel is `msPerPixel`
// long and a label needs `room` pixels.
std::uint32_t RulerStep(double msPerPixel, int room);
// A tick's label: the panes' "mm:ss.t", with milliseconds when the ticks are
// finer than a tenth.
std::string RulerText(std::uint64_t ms, std::uint32_t step);
