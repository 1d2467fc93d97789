// Driver of bench/level/run.sh.
//   LevelBench make FILE SECONDS TAG   a speech-like wave file (1 PCM, 6 A-law, 7 mu-law)
//   LevelBench time FILE RUNS          best and median wall time of measuring FILE
//   LevelBench trim FILE RUNS          the same for finding the silence to trim
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Block.h"
#include "core/Conversions.h"
#include "core/G711.h"
#include "core/SilenceTrimFiles.h"
#include "core/SoundFiles.h"
#include "core/SpeechLevelFiles.h"

namespace {

// Noise under a syllable-rate envelope, with a pause now and then.
int Make(const std::string& path, double seconds, int tag)
{
    // Counts samples at 8000 a second: one second of PCM takes 16000 bytes in the block, one of
    // A-law or mu-law 8000.
    const auto n = static_cast<std::size_t>(seconds * 8000);
    auto block = Block::Allocate(tag == WAVE_FORMAT_PCM ? 2 * n : n);
    if (!block)
        return 1;
    // The fixed seed gives the same samples on every run, so timings of files made with the same
    // arguments can be compared.
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        // Read as signed and divided by 2^31, the state becomes noise from -1 up to just below 1.
        const double noise = static_cast<double>(static_cast<std::int32_t>(state)) / 2147483648.0;
        const double t = static_cast<double>(i) / 8000;
        // Cutting off the negative half of a 4 Hz sine leaves 125 ms of sound, then 125 ms of
        // silence.
        const double syllable = std::max(0.0, std::sin(2 * M_PI * 4 * t));
        // Seconds 5 to 7 of each 7 are all zeros, so a 6 s file ends in at least a second of
        // silence.
        const double talking = std::fmod(t, 7.0) < 5.0 ? 1.0 : 0.0;
        // The other factors never exceed 1 in size, so the result stays within 12000 either way
        // and fits 16 bits.
        const auto x = static_cast<std::int16_t>(std::lround(12000 * noise * syllable * talking));
        if (tag == WAVE_FORMAT_ALAW)
            (*block)[i] = LinearToALaw(x);
        else if (tag == WAVE_FORMAT_MULAW)
            (*block)[i] = LinearToMuLaw(x);
        else {
            (*block)[2 * i] = static_cast<std::uint8_t>(x);
            (*block)[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(x) >> 8);
        }
    }
    return WriteWaveFile(path, tag, *block) == tag ? 0 : 1;
}

// Best and median of `runs` calls of `work`, which prints nothing.
template <typename Work>
bool Timed(int runs, Work&& work, double& best, double& median)
{
    std::vector<double> seconds;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        // One failed run drops the whole measurement: best and median stay unset, and the callers
        // return 1 without printing.
        if (!work())
            return false;
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    best = seconds.front();
    // With an even count this is the upper of the two middle times: of 4 runs, the third fastest.
    median = seconds[seconds.size() / 2];
    return true;
}

int Time(const std::string& path, int runs)
{
    SpeechLevel level;
    double best = 0, median = 0;
    if (!Timed(runs, [&] { return MeasureWaveFile(path, level) == CONV_OK; }, best, median))
        return 1;
    // The level printed is the one left by the last run.
    std::printf("%.3f %.3f %.2f\n", best, median, level.activeLevel);
    return 0;
}

int Trim(const std::string& path, int runs)
{
    SilenceTrim trim;
    double best = 0, median = 0;
    if (!Timed(runs, [&] { return FindWaveFileSilence(path, kDefaultTrimMarginMs, trim) == CONV_OK; }, best, median))
        return 1;
    std::printf("%.3f %.3f %.0f/%.0f\n", best, median, trim.leadingSilenceMs, trim.trailingSilenceMs);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 5)
        return Make(argv[2], std::atof(argv[3]), std::atoi(argv[4]));
    if (mode == "time" && argc == 4)
        return Time(argv[2], std::atoi(argv[3]));
    if (mode == "trim" && argc == 4)
        return Trim(argv[2], std::atoi(argv[3]));
    // Reached by an unknown mode or a wrong number of arguments; 2 keeps this apart from the 1 of
    // failed work.
    std::fprintf(stderr, "usage: LevelBench make FILE SECONDS TAG | time FILE RUNS | trim FILE RUNS\n");
    return 2;
}
