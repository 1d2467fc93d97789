#pragma once
// Makes a telephone-ready wave file (mono, 8000 Hz; linear 16 bit, A-law or
// mu-law) from any sound file libsndfile reads: the channels are averaged,
// the rate converted with libsoxr at its very high quality, the result
// optionally band-limited to 300-3400 Hz, and quantised to 16 bits with
// triangular dither. It never clips: a sound that would is lowered as a
// whole, just enough.
//
// Two passes, constant memory: Measure() decodes, mixes and resamples the
// whole source once into a private scratch file of float samples and notes
// the peak; Write() reads that back, so the gain is known before the first
// sample is written.

#include <cstdint>
#include <string>

#include "core/Conversions.h"
#include "core/ForeignSound.h"
#include "core/PosixIo.h"

inline constexpr std::uint32_t kTelephoneRate = 8000;

class TelephoneCopy {
public:
    // Reads the whole source; a result code of the conversions (0; 1 for
    // no name; 11 for a source without a single frame (Empty() then says
    // so) or when the resampler fails; 20 when no scratch file can be made
    // or written; 21 for a missing source; 23 when decoding fails part of
    // the way, for a damaged or truncated file; 31 when libsndfile cannot
    // read it).
    int Measure(const std::string& source);
    // After a 20 (CONV_FILE_IO): the system's error number. Measure()'s is
    // the scratch file's in the temporary folder, Write()'s the target's.
    int Error() const { return m_error; }
    // After Measure(): the source opened but held no sound.
    bool Empty() const { return m_empty; }
    // After Measure(): samples that were no numbers (NaN or infinite), each
    // made silence before resampling, and the time of the first in seconds.
    std::uint64_t NonFiniteSamples() const { return m_nonFinite; }
    double FirstNonFiniteSeconds() const
    {
        return m_info.rate > 0 ? static_cast<double>(m_firstNonFinite) / m_info.rate : 0.0;
    }
    const ForeignSoundInfo& Source() const { return m_info; }
    // Frames of the result: the source's length at the new rate, rounded.
    std::uint64_t Frames() const { return m_frames; }
    // The level change that keeps the copy from clipping as `tag` codes it,
    // in dB: 0, or negative when the sound is lowered.
    double GainDb(int tag, bool bandLimit) const;
    // Writes the copy as a wave file of `tag` (1, 6 or 7) at `target`; the
    // file is made beside `target` and renamed over it only when complete.
    // `roomFor` (by default `tag`) is the coding whose range the sound is
    // kept within: a linear copy that may become mu-law later is lowered
    // for mu-law's. 0, 11 (scratch unreadable), 20 (the target cannot be
    // written) or 32.
    int Write(const std::string& target, int tag, bool bandLimit, int roomFor = 0) const;

private:
    double Gain(int roomFor, bool bandLimit) const;
    int Failed(int error) const
    {
        m_error = error;
        return CONV_FILE_IO;
    }

    ForeignSoundInfo m_info;
    posixio::UniqueFd m_scratch;   // float samples at 8000 Hz, already unlinked
    std::uint64_t m_scratchCount = 0;   // samples the scratch file holds
    std::uint64_t m_frames = 0;
    double m_peak = 0;             // largest magnitude, as resampled
    double m_bandPeak = 0;         // the same after the band limit
    bool m_empty = false;
    mutable int m_error = 0;
    std::uint64_t m_nonFinite = 0;
    std::uint64_t m_firstNonFinite = 0;   // frame of the source
};

// The words for a source that holds no sound, for the user.
inline constexpr const char* kTelephoneSourceEmpty = "no sound in the file";

// "lowered by 1.5 dB so that it does not clip" for a negative gain.
std::string DescribeLowering(double gainDb);
