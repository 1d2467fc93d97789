#include "core/SilenceTrimFiles.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "core/ConversionGuard.h"
#include "core/FileServices.h"
#include "core/G711.h"
#include "core/PosixIo.h"
#include "core/ReplacementFile.h"
#include "core/ResultAccess.h"
#include "core/SoundFiles.h"
#include "core/WaveIo.h"
#include "core/WaveSampleReader.h"

namespace {

constexpr double kRate = 8000.0;

bool IsKnownTag(int tag)
{
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_ALAW || tag == WAVE_FORMAT_MULAW;
}

std::size_t Width(int tag)
{
    return tag == WAVE_FORMAT_PCM ? 2 : 1;
}

void Encode(std::int16_t x, int tag, std::uint8_t* out)
{
    switch (tag) {
        case WAVE_FORMAT_ALAW: *out = LinearToALaw(x); break;
        case WAVE_FORMAT_MULAW: *out = LinearToMuLaw(x); break;
        default:
            out[0] = static_cast<std::uint8_t>(x);
            out[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(x) >> 8);
    }
}

int Find(const WaveSampleReader& reader, double marginMs, SilenceTrim& out)
{
    const SampleSource source = [&reader](std::uint64_t at, std::span<std::int16_t> samples) {
        return reader.Read(at, samples);
    };
    const auto found = FindSilenceTrim(reader.Count(), source, marginMs, kRate);
    if (!found)
        return CONV_NO_MEMORY;
    out = *found;
    return CONV_OK;
}

// The kept samples as a wave file of `tag` into `fd`.
int WriteKept(const WaveSampleReader& reader, const SilenceTrim& trim, int tag, int fd)
{
    const std::size_t width = Width(tag);
    const std::uint64_t dataSize = trim.Kept() * width;
    const std::uint64_t headerSize = waveio::HeaderSizeFor(dataSize);
    const bool sameCoding = tag == reader.Tag();
    const std::uint64_t fade = TrimFadeSamples(trim, kRate);
    const std::uint64_t fadeInEnd = trim.keepBegin > 0 ? fade : 0;
    const std::uint64_t fadeOutBegin = trim.keepEnd < trim.samples ? trim.Kept() - fade : trim.Kept();

    std::vector<std::int16_t> samples(WaveSampleReader::kPieceSamples);
    std::vector<std::uint8_t> bytes(WaveSampleReader::kPieceSamples * width);
    for (std::uint64_t done = 0; done < trim.Kept();) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), trim.Kept() - done));
        const std::uint64_t at = trim.keepBegin + done;
        const bool fades = done < fadeInEnd || done + n > fadeOutBegin;
        if (sameCoding && !fades) {
            if (!reader.ReadBytes(at, n, bytes.data()))
                return CONV_NO_MEMORY;
        } else {
            const std::span<std::int16_t> piece(samples.data(), n);
            if (!reader.Read(at, piece))
                return CONV_NO_MEMORY;
            ApplyTrimFades(trim, done, piece, kRate);
            if (sameCoding && !reader.ReadBytes(at, n, bytes.data()))
                return CONV_NO_MEMORY;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t k = done + i;
                if (!sameCoding || k < fadeInEnd || k >= fadeOutBegin)
                    Encode(piece[i], tag, bytes.data() + i * width);
            }
        }
        if (!posixio::WriteAllAt(fd, bytes.data(), n * width, headerSize + done * width))
            return CONV_FILE_IO;
        done += n;
    }
    const auto header = waveio::MakeWaveHeader(tag, dataSize);
    if (!posixio::WriteAllAt(fd, header.data(), header.size(), 0))
        return CONV_FILE_IO;
    const std::uint8_t pad = 0;
    if (dataSize % 2 == 1 && !posixio::WriteAllAt(fd, &pad, 1, headerSize + dataSize))
        return CONV_FILE_IO;
    return CONV_OK;
}

int Trim(const std::string& source, int targetTag, const std::string& target, double marginMs, SilenceTrim& out,
         ResultAccess access)
{
    WaveSampleReader reader;
    if (const int code = reader.Open(source); code != CONV_OK)
        return code;
    const int tag = targetTag == 0 ? reader.Tag() : targetTag;
    if (!IsKnownTag(tag))
        return CONV_BAD_TARGET_FORMAT;
    if (const int code = Find(reader, marginMs, out); code != CONV_OK)
        return code;

    const std::string destination = target.empty() ? files::ResolvedPath(source) : target;
    if (files::CheckWritable(destination) != 0)
        return CONV_FILE_IO;
    files::ReplacementFile work(destination);
    if (!work.IsOpen())
        return CONV_FILE_IO;
    std::optional<files::ResultAttributes> attributes;
    if (!files::ChooseResultAttributes(access, reader.Fd(), destination, attributes))
        return CONV_FILE_IO;
    if (const int code = WriteKept(reader, out, tag, work.Fd()); code != CONV_OK)
        return code;
    return files::CommitResult(work, attributes) == 0 ? CONV_OK : CONV_FILE_IO;
}

}  // namespace

int FindWaveFileSilence(const std::string& path, double marginMs, SilenceTrim& out)
{
    out = SilenceTrim{};
    return GuardMemory([&] {
        WaveSampleReader reader;
        if (const int code = reader.Open(path); code != CONV_OK)
            return code;
        return Find(reader, marginMs, out);
    });
}

int TrimWaveFile(const std::string& source, int targetTag, const std::string& target, double marginMs,
                 SilenceTrim& out, ResultAccess access)
{
    out = SilenceTrim{};
    return GuardMemory([&] { return Trim(source, targetTag, target, marginMs, out, access); });
}
