#pragma once
// The position slider's value is in milliseconds; assistive technologies
// also read it as a time of the length, "00:02.0 of 00:19.3", kept up to
// date whichever way the thumb moves.

class wxSlider;

void SpeakPositionOf(wxSlider& slider);
