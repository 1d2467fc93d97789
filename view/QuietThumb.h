#pragma once
// Moving a native slider's thumb without a layout of the whole window.

class wxSlider;

// Sets the slider's value as SetValue does (no scroll events), but lets the
// toolkit redo only the slider's own allocation: GTK's scale asks for a new
// size request at every value change, which lays out the whole window
// (toplevel, every container on the way down) although no size changes.
// Where that cannot be done exactly as the scale would (the pointer over it,
// another toolkit), it is SetValue.
void MoveThumbQuietly(wxSlider& slider, int value);
