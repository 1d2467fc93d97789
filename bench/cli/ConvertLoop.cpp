// Helper of run.sh: writes the tiny test wave, and times the conversion
// itself inside one process, so the program's start-up can be told apart.
//   ConvertLoop make <wave>          0.1 s of a 1 kHz tone, linear PCM
//   ConvertLoop time <wave> <out> N  prints milliseconds per conversion
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>

#include "core/Conversions.h"
#include "core/SoundFiles.h"

int main(int argc, char** argv)
{
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "make") {
        std::string data;
        for (int i = 0; i < 800; ++i) {
            const auto sample = static_cast<std::int16_t>(
                8000 * std::sin(2 * std::numbers::pi * 1000 * i / 8000.0));
            data += static_cast<char>(sample & 0xFF);
            data += static_cast<char>((sample >> 8) & 0xFF);
        }
        const auto le = [](std::uint32_t v, int bytes) {
            std::string out;
            for (int b = 0; b < bytes; ++b)
                out += static_cast<char>((v >> (8 * b)) & 0xFF);
            return out;
        };
        const auto size = static_cast<std::uint32_t>(data.size());
        std::ofstream out(argv[2], std::ios::binary);
        out << "RIFF" << le(36 + size, 4) << "WAVE" << "fmt " << le(16, 4) << le(1, 2) << le(1, 2)
            << le(8000, 4) << le(16000, 4) << le(2, 2) << le(16, 2) << "data" << le(size, 4) << data;
        return out ? 0 : 1;
    }
    if (mode == "time" && argc == 5) {
        const int runs = std::atoi(argv[4]);
        WAVEFORMATEX alaw;
        GetDefaultFormat(alaw, WAVE_FORMAT_ALAW);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; ++i) {
            if (ConvertWaveFile(argv[2], alaw, argv[3]) != CONV_OK)
                return 1;
        }
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        std::printf("%.3f\n", spent.count() / runs);
        return 0;
    }
    std::fprintf(stderr, "usage: ConvertLoop make <wave> | time <wave> <out> <runs>\n");
    return 2;
}
