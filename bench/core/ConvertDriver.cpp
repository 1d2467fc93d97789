// Benchmark driver over the conversion core.
//   pel-bench-convert make <file.wav> <megabytes>   writes a linear PCM wave
//   pel-bench-convert <source> <pcm|alaw|ulaw> <target>   ConvertWaveFile
// The exit code is the conversion's result code.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Conversions.h"
#include "core/SoundFiles.h"

namespace {

int MakeWave(const std::string& path, long megabytes) {
    const std::size_t bytes = static_cast<std::size_t>(megabytes) << 20;
    auto block = Block::Allocate(bytes);
    if (!block) return CONV_NO_MEMORY;
    // Speech-like level changes over a tone and some noise, so that every
    // segment of the laws is used.
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < bytes / 2; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double envelope = 0.5 + 0.5 * std::sin(static_cast<double>(i) * 2e-4);
        const double v = envelope * (20000.0 * std::sin(static_cast<double>(i) * 0.3) +
                                     static_cast<double>(static_cast<std::int32_t>(noise >> 16) - 32768) * 0.3);
        const auto s = static_cast<std::int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, v))));
        (*block)[2 * i] = static_cast<std::uint8_t>(s);
        (*block)[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8);
    }
    return WriteWaveFile(path, WAVE_FORMAT_PCM, *block) ? CONV_OK : CONV_FILE_IO;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "make") == 0) return MakeWave(argv[2], std::atol(argv[3]));
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <source> <pcm|alaw|ulaw> <target> | make <file> <MiB>\n", argv[0]);
        return 2;
    }
    const std::string law = argv[2];
    const int tag = law == "pcm" ? WAVE_FORMAT_PCM : law == "alaw" ? WAVE_FORMAT_ALAW : WAVE_FORMAT_MULAW;
    WAVEFORMATEX format;
    GetDefaultFormat(format, tag);
    const int code = ConvertWaveFile(argv[1], format, argv[3]);
    if (code != CONV_OK) std::fprintf(stderr, "%s\n", GetConvertErrorText(code));
    return code;
}
