// Every road reads wave files as other writers leave them: RF64 (its sizes
// in "ds64") and sizes left at 0 or 0xFFFFFFFF by recorders that stream.
// Each gives what the plain file gives.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "core/Conversions.h"
#include "core/SoundFiles.h"
#include "core/SpeechLevelFiles.h"
#include "tests/support/WaveForms.h"

namespace {

// Half a second of a 440 Hz tone, then as long of silence: speech for the meter.
Bytes ToneThenSilence() {
    // At 8000 samples a second the loop gives 4000 samples of tone and 4000 zeros, 16 000 bytes in
    // all. The peak of 6000 fits 16 bits, so the casts lose nothing and merely pass on the bit
    // pattern.
    Bytes out;
    for (int i = 0; i < 8000; ++i) {
        const double v = i < 4000 ? 6000 * std::sin(2 * M_PI * 440 * i / 8000.0) : 0;
        AppendLe16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(v))));
    }
    return out;
}

// One way of reading a wave file, named after its option. Returning a string lets a written file
// and a measured level be compared in the same way.
struct Road {
    const char* name;
    // What the road makes of `source` (a result file's bytes, or a level as text).
    std::function<std::string(const std::string& source, const ScratchFolder& dir)> run;
};

// Copies by range, so zero bytes inside the data do not end the string early.
std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(OtherWriters, EveryRoadReadsThemAsThePlainFile) {
    const std::vector<Road> roads = {
        {"--format", [](const std::string& s, const ScratchFolder& dir) {
             WAVEFORMATEX alaw;
             GetDefaultFormat(alaw, WAVE_FORMAT_ALAW);
             EXPECT_EQ(ConvertWaveFile(s, alaw, dir / "out.wav"), CONV_OK);
             return Text(ReadBytes(dir / "out.wav"));
         }},
        {"--export", [](const std::string& s, const ScratchFolder& dir) {
             EXPECT_EQ(ExportRawFile(s, dir / "out.ulw"), CONV_OK);
             return Text(ReadBytes(dir / "out.ulw"));
         }},
        {"--level", [](const std::string& s, const ScratchFolder&) {
             SpeechLevel level;
             EXPECT_EQ(MeasureWaveFile(s, level), CONV_OK);
             // std::to_string prints six decimals, so the levels have to agree that far and not
             // merely roughly.
             return std::to_string(level.activeLevel) + " " + std::to_string(level.activity);
         }},
        {"--normalize", [](const std::string& s, const ScratchFolder& dir) {
             NormalizeResult result;
             EXPECT_EQ(NormalizeWaveFile(s, 0, dir / "out.wav", NormalizeRequest{}, result), CONV_OK);
             return Text(ReadBytes(dir / "out.wav"));
         }},
    };
    using test_support::AsRf64;
    using test_support::WithSizeFields;
    // The PCM round uses the tone as it is. The other round first needs the same sound as mu-law,
    // so that the export road has something it accepts.
    for (const int tag : {WAVE_FORMAT_PCM, WAVE_FORMAT_MULAW}) {
        const Bytes linear = ToneThenSilence();
        Bytes coded = linear;
        if (tag == WAVE_FORMAT_MULAW) {
            ScratchFolder dir;
            WriteBytes(dir / "pcm.wav", StandardWaveFile(1, linear));
            WAVEFORMATEX mulaw;
            GetDefaultFormat(mulaw, WAVE_FORMAT_MULAW);
            ASSERT_EQ(ConvertWaveFile(dir / "pcm.wav", mulaw, dir / "mulaw.wav"), CONV_OK);
            // Takes the coded samples alone out of the converted file. They are copied into
            // `coded` because the data and its folder end with this block.
            const auto data = ReadWaveData(dir / "mulaw.wav");
            ASSERT_TRUE(data);
            coded.assign(data->data(), data->data() + data->size());
        }
        // Both rounds wrap their samples with the same helper, so the forms below differ from the
        // plain file just in how they state their sizes.
        const Bytes plain = StandardWaveFile(tag, coded);
        const std::vector<std::pair<const char*, Bytes>> forms = {
            {"RF64", AsRf64(plain)},
            {"data size 0xFFFFFFFF", WithSizeFields(plain, 0xFFFFFFFF, 0xFFFFFFFF)},
            {"sizes 0", WithSizeFields(plain, 0, 0)},
        };
        for (const Road& road : roads) {
            if (tag == WAVE_FORMAT_PCM && std::string(road.name) == "--export") continue;   // G.711 only
            ScratchFolder plainDir;
            WriteBytes(plainDir / "in.wav", plain);
            // The road's own result for the plain file is the yardstick, so no expected bytes or
            // levels are written down here.
            const std::string expected = road.run(plainDir / "in.wav", plainDir);
            for (const auto& [form, bytes] : forms) {
                SCOPED_TRACE(std::string(road.name) + ", tag " + std::to_string(tag) + ", " + form);
                // A fresh folder for each form: an "out.wav" left by the form before could
                // otherwise hide a road that wrote nothing.
                ScratchFolder dir;
                WriteBytes(dir / "in.wav", bytes);
                EXPECT_EQ(road.run(dir / "in.wav", dir), expected);
                // Reading must not repair the odd sizes in the source: it stays byte for byte as
                // the other writer left it.
                EXPECT_EQ(ReadBytes(dir / "in.wav"), bytes);
            }
        }
    }
}

}  // namespace
