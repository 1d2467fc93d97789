#pragma once
// The form's width on a screen too narrow for it (a large desktop font makes
// dialog units wide): the window keeps its fixed size but never exceeds the
// room the screen gives it. What stretches goes first: the position slider
// (and the waveform made beside it) gives up to half its width, and the
// controls right of it move left by as much; only what is still too wide
// after that is squeezed as a whole, which may cut texts.

#include <vector>

struct FormSpan {
    int x;       // left edge, in pixels of the form
    int width;
};

// Places `spans` (the form's controls, horizontally) in at most `room`
// pixels of a form `width` wide, where spans[stretch] may give up width;
// returns the form's new width.
int FitFormWidth(std::vector<FormSpan>& spans, int width, int room, std::size_t stretch);
