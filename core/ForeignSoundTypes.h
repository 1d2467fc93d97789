#pragma once
// The kinds of sound file the telephone copy reads beside wave files, as
// the libsndfile the program runs with has them, with the extensions their
// files carry: for the Open dialog's filters.

#include <string>
#include <vector>

struct ForeignSoundType {
    std::string name;                      // "FLAC", "Ogg (Vorbis, Opus)", ...
    std::vector<std::string> extensions;   // lower case, without the dot: "flac"
};

// The best known kinds first (FLAC, Ogg, MP3, AIFF), then the others by name.
// Wave files and headerless sound (which cannot be told from its bytes) are
// not among them.
std::vector<ForeignSoundType> ForeignSoundTypes();
