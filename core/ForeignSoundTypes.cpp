/*
 * Builds the filter list by intersecting two sources: the major formats the running libsndfile
 * reports, and a fixed table giving each kind a display name and extensions. A kind missing from
 * either side is left out, so a format new to the library appears only once it has a table row.
 * Table order decides which kinds lead, and the rest are sorted by name.
 */
#include "core/ForeignSoundTypes.h"

#include <sndfile.h>

#include <algorithm>
#include <iterator>
#include <set>

namespace {

struct Known {
    int format;
    const char* name;
    std::vector<std::string> extensions;
};

// What the files of each kind are called; libsndfile names one extension
// each, and not always the common one (MPEG's is "m1a").
const std::vector<Known>& KnownTypes()
{
    static const std::vector<Known> known = {
        {SF_FORMAT_FLAC, "FLAC", {"flac"}},
        {SF_FORMAT_OGG, "Ogg (Vorbis, Opus)", {"ogg", "oga", "opus"}},
        {SF_FORMAT_MPEG, "MP3", {"mp3", "mp2", "m1a"}},
        {SF_FORMAT_AIFF, "AIFF", {"aiff", "aif", "aifc"}},
        {SF_FORMAT_AU, "AU", {"au", "snd"}},
        {SF_FORMAT_AVR, "AVR", {"avr"}},
        {SF_FORMAT_CAF, "Core Audio (CAF)", {"caf"}},
        {SF_FORMAT_HTK, "HTK", {"htk"}},
        {SF_FORMAT_SVX, "IFF (8SVX, 16SV)", {"iff", "svx", "8svx"}},
        {SF_FORMAT_MAT4, "MATLAB and Octave", {"mat"}},
        {SF_FORMAT_MAT5, "MATLAB and Octave", {"mat"}},
        {SF_FORMAT_MPC2K, "Akai MPC 2000", {"mpc"}},
        {SF_FORMAT_NIST, "NIST Sphere", {"sph", "nist"}},
        {SF_FORMAT_PAF, "Ensoniq PARIS", {"paf"}},
        {SF_FORMAT_PVF, "Portable Voice Format", {"pvf"}},
        {SF_FORMAT_RF64, "RF64", {"rf64"}},
        {SF_FORMAT_SD2, "Sound Designer II", {"sd2"}},
        {SF_FORMAT_SDS, "MIDI Sample Dump", {"sds"}},
        {SF_FORMAT_IRCAM, "IRCAM", {"sf", "ircam"}},
        {SF_FORMAT_VOC, "Creative Voice", {"voc"}},
        {SF_FORMAT_W64, "Sony Wave64", {"w64"}},
        {SF_FORMAT_WVE, "Psion", {"wve"}},
        {SF_FORMAT_XI, "FastTracker 2 instrument", {"xi"}},
    };
    return known;
}

// Counts table rows, so adding or moving a row near the top changes which kinds lead the result.
constexpr std::size_t kBestKnown = 4;   // the first entries above

}  // namespace

std::vector<ForeignSoundType> ForeignSoundTypes()
{
    // What this libsndfile reads.
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    std::set<int> present;
    // The library takes the index in `format` and overwrites it with the format code. If the count
    // query leaves `count` at 0, the result is an empty list.
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0)
            present.insert(info.format & SF_FORMAT_TYPEMASK);
    }

    std::vector<ForeignSoundType> best;
    std::vector<ForeignSoundType> others;
    const auto& known = KnownTypes();
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (!present.contains(known[i].format))
            continue;
        // The search for a duplicate covers this list alone, so rows sharing a name must lie on
        // the same side of kBestKnown. The first row's extensions stand; a later row's are not
        // merged in.
        auto& list = i < kBestKnown ? best : others;
        // Two kinds under one name (MATLAB 4 and 5) are one filter.
        const auto same = std::find_if(list.begin(), list.end(),
                                       [&](const ForeignSoundType& t) { return t.name == known[i].name; });
        if (same == list.end())
            list.push_back({known[i].name, known[i].extensions});
    }
    // Only `others` is sorted; `best` keeps the table's order.
    std::sort(others.begin(), others.end(),
              [](const ForeignSoundType& a, const ForeignSoundType& b) { return a.name < b.name; });
    std::move(others.begin(), others.end(), std::back_inserter(best));
    return best;
}
