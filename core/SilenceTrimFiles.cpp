/*
 * Finds the speech in a wave file and, for a trim, writes the range around it as a new wave file.
 * The search reads the sound as mono through a callback, and the range it finds then drives the
 * writer, which copies or encodes the kept part piece by piece. The range counts frames while the
 * reader counts the samples of all channels, so positions are multiplied by the channel count on
 * the way. The output goes into a ReplacementFile, and the destination changes only at the final
 * commit.
 */
#include "core/SilenceTrimFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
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

bool IsKnownTag(int tag)
{
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_ALAW || tag == WAVE_FORMAT_MULAW;
}

std::size_t Width(int tag)
{
    return tag == WAVE_FORMAT_PCM ? 2 : 1;
}

// `out` must have room for Width(tag) bytes. PCM is stored low byte first, as wave files hold it:
// -2 (0xFFFE) gives FE FF.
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

// The search hears every frame as the average of its channels.
int Find(const WaveSampleReader& reader, double marginMs, SilenceTrim& out)
{
    const unsigned channels = reader.Channels();
    std::vector<std::int16_t> frames;
    const SampleSource source = [&](std::uint64_t at, std::span<std::int16_t> mono) {
        if (channels == 1)
            return reader.Read(at, mono);
        // The buffer lives outside the callback, so its storage is reused from one piece to the
        // next.
        frames.resize(mono.size() * channels);
        if (!reader.Read(at * channels, frames))
            return false;
        for (std::size_t i = 0; i < mono.size(); ++i) {
            // Summed as int because two samples of 30000 already exceed 16 bits; the average fits
            // again. The division rounds toward zero, so -3 over two channels gives -1.
            int sum = 0;
            for (unsigned c = 0; c < channels; ++c) sum += frames[i * channels + c];
            mono[i] = static_cast<std::int16_t>(sum / static_cast<int>(channels));
        }
        return true;
    };
    const auto found = FindSilenceTrim(reader.Count() / channels, source, marginMs, reader.FramesPerSecond());
    if (!found)
        return CONV_NO_MEMORY;
    out = *found;
    return CONV_OK;
}

// The header of the kept sound: the system's own for a telephone sound
// (RF64 past 4 GiB), else one with the source's rate and channel count in
// the coding asked for; none when it cannot be written.
std::optional<waveio::WaveHeader> KeptHeader(const WaveSampleReader& reader, int tag, std::uint64_t dataSize)
{
    const unsigned channels = reader.Channels();
    if (channels == 1 && reader.FramesPerSecond() == 8000)
        return waveio::MakeWaveHeader(tag, dataSize);
    if (!waveio::FitsInWaveFile(dataSize))
        return std::nullopt;
    WAVEFORMATEX format{};
    GetDefaultFormat(format, tag);
    format.nChannels = static_cast<std::uint16_t>(channels);
    format.nSamplesPerSec = reader.FramesPerSecond();
    // These fields depend on each other and must follow the channel count and rate: 16-bit stereo
    // at 44100 Hz has 4 bytes a frame and 176400 a second.
    format.nBlockAlign = static_cast<std::uint16_t>(channels * Width(tag));
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    const auto plain = waveio::MakeHeaderFor(format, dataSize);
    waveio::WaveHeader header;
    std::copy(plain.begin(), plain.end(), header.bytes.begin());
    header.length = plain.size();
    return header;
}

// The kept frames as a wave file of `tag` into `fd`.
int WriteKept(const WaveSampleReader& reader, const SilenceTrim& trim, int tag, int fd)
{
    const std::size_t width = Width(tag);
    const unsigned channels = reader.Channels();
    const std::uint64_t keptSamples = trim.Kept() * channels;
    const std::uint64_t dataSize = keptSamples * width;
    const auto header = KeptHeader(reader, tag, dataSize);
    if (!header)
        return CONV_FILE_IO;
    const std::uint64_t headerSize = header->size();
    const bool sameCoding = tag == reader.Tag();
    const std::uint64_t fade = TrimFadeSamples(trim);
    // In samples of the result: the end of the fade in, the start of the fade out.
    const std::uint64_t fadeInEnd = (trim.keepBegin > 0 ? fade : 0) * channels;
    // Two channels, 1000 kept frames and a fade of 80 put the fade in on samples 0 to 159 and the
    // fade out on 1840 to 1999. An end that was not cut gets an empty range.
    const std::uint64_t fadeOutBegin = (trim.keepEnd < trim.samples ? trim.Kept() - fade : trim.Kept()) * channels;
    const std::uint64_t first = trim.keepBegin * channels;

    // Rounded down to whole frames, so no piece splits a frame: 32768 samples would become 32766
    // with three channels.
    const std::size_t pieceSamples = WaveSampleReader::kPieceSamples / channels * channels;
    std::vector<std::int16_t> samples(pieceSamples);
    std::vector<std::uint8_t> bytes(pieceSamples * width);
    for (std::uint64_t done = 0; done < keptSamples;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(pieceSamples, keptSamples - done));
        const bool fades = done < fadeInEnd || done + n > fadeOutBegin;
        // Outside the fades the stored bytes are copied as they are, without decoding and encoding
        // them again.
        if (sameCoding && !fades) {
            if (!reader.ReadBytes(first + done, n, bytes.data()))
                return CONV_NO_MEMORY;
        } else {
            const std::span<std::int16_t> piece(samples.data(), n);
            if (!reader.Read(first + done, piece))
                return CONV_NO_MEMORY;
            // The original bytes are loaded first and only the faded samples overwrite theirs, so
            // the rest of a mixed piece stays unchanged.
            if (sameCoding && !reader.ReadBytes(first + done, n, bytes.data()))
                return CONV_NO_MEMORY;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t k = done + i;
                const bool faded = k < fadeInEnd || k >= fadeOutBegin;
                // The gain goes by frame, which keeps the channels in step: samples 6 and 7 of a
                // stereo sound both get the gain of frame 3.
                if (faded)
                    piece[i] = static_cast<std::int16_t>(std::lrint(piece[i] * TrimFadeGain(trim, k / channels)));
                if (!sameCoding || faded)
                    Encode(piece[i], tag, bytes.data() + i * width);
            }
        }
        if (!posixio::WriteAllAt(fd, bytes.data(), n * width, headerSize + done * width))
            return CONV_FILE_IO;
        done += n;
    }
    if (!posixio::WriteAllAt(fd, header->data(), header->size(), 0))
        return CONV_FILE_IO;
    const std::uint8_t pad = 0;
    // RIFF chunks are padded to an even length, and the pad byte is not part of the chunk's size:
    // 801 data bytes are followed by one zero.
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
    // 0 keeps the source's coding. The check comes before the search, so an unsupported coding
    // fails without reading the whole sound.
    const int tag = targetTag == 0 ? reader.Tag() : targetTag;
    if (!IsKnownTag(tag))
        return CONV_BAD_TARGET_FORMAT;
    if (const int code = Find(reader, marginMs, out); code != CONV_OK)
        return code;

    // An empty target means trimming in place. The source can still be read during the writing,
    // since the new content goes into a file of its own.
    const std::string destination = target.empty() ? files::ResolvedPath(source) : target;
    if (files::CheckWritable(destination) != 0)
        return CONV_FILE_IO;
    files::ReplacementFile work(destination);
    if (!work.IsOpen())
        return CONV_FILE_IO;
    std::optional<files::ResultAttributes> attributes;
    if (!files::ChooseResultAttributes(access, reader.Fd(), destination, attributes))
        return CONV_FILE_IO;
    // On an early return the destructor of `work` discards the unfinished file; `out` still holds
    // the range that was found.
    if (const int code = WriteKept(reader, out, tag, work.Fd()); code != CONV_OK)
        return code;
    return files::CommitResult(work, attributes) == 0 ? CONV_OK : CONV_FILE_IO;
}

}  // namespace

int FindWaveFileSilence(const std::string& path, double marginMs, SilenceTrim& out)
{
    // Reset first, so that after a failed open the caller sees the defaults and not the result of
    // an earlier call.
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
