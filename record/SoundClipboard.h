#pragma once
// The sound on the clipboard. Cut and Copy put a wave file there in the
// document's own coding under a format of the program's own (so a paste
// into an A-law document gives back the same A-law bytes), and the same
// sound as a 16-bit linear wave under "audio/wav" for other programs; each
// is read from its file only when a program asks for it. A paste takes the
// program's own format first, then a wave under "audio/wav" or
// "audio/x-wav", and converts it into the document's coding.

#include <optional>
#include <string>

#include "core/SoundFormat.h"

inline constexpr const char* kSoundClipFormat = "application/x-pelorand-sound";
inline constexpr const char* kWaveClipFormats[] = {"audio/wav", "audio/x-wav"};

// Puts the wave file `clip` on the clipboard; the file is the clipboard's
// from now on (removed when the clipboard lets it go, or at once when it
// cannot be opened: false).
bool PutSoundOnClipboard(std::string clip);

// Is there a sound to paste? What other programs offer is learnt without
// waiting whenever the clipboard changes hands, so asking costs nothing.
bool ClipboardHasSound();

// The clipboard's sound as a wave file of `format`, in a new temporary
// file that the caller owns: the same bytes where the coding is the
// document's, converted by the G.711 rules where only the coding differs,
// else a telephone copy (mono, 8000 Hz: only for a document of that rate).
// A format of tag 0 (a document without sound) takes any sound the window
// opens as it is, else its telephone copy in linear PCM. None when there
// is no sound or it cannot become one of that format.
std::optional<std::string> TakeClipboardSound(const WAVEFORMATEX& format);
