/*
 * Builds edited wave files from ordered pieces of existing ones. The range edits, the splice and
 * the faded cut each probe their source, clamp the caller's range to its frames and describe the
 * result as a list of pieces, which WriteSoundPieces turns into a file. That function opens and
 * checks the sources before it empties the target, then writes a header whose sizes are already
 * known and puts each piece at a running offset. Copies pass through as bytes and silence is a
 * repeated byte; only faded pieces are decoded, scaled and coded again.
 */
#include "core/SoundEdit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/Conversions.h"
#include "core/G711Spans.h"
#include "core/PosixIo.h"
#include "core/SoundFiles.h"
#include "core/WaveIo.h"

namespace {

// Stores the low byte first, so 8000 (0x1F40) in 4 bytes becomes 40 1F 00 00. `bytes` may be at
// most 4, the width of `v`.
void PutLe(std::uint8_t* p, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The system's header layout with the sound's own format record and frame
// count in place of the tag's standard ones (a G.711 sound may have any
// rate and channel count).
std::array<std::uint8_t, waveio::kHeaderSize> HeaderFor(const WAVEFORMATEX& f, std::uint64_t dataSize,
                                                        std::uint64_t frames)
{
    // MakeHeader supplies the chunk names and the sizes, odd-length pad included; the lines below
    // overwrite only the format record at 20 and the frame count at 46.
    auto h = waveio::MakeHeader(f.wFormatTag, dataSize);
    PutLe(&h[20], f.wFormatTag, 2);
    PutLe(&h[22], f.nChannels, 2);
    PutLe(&h[24], f.nSamplesPerSec, 4);
    PutLe(&h[28], f.nAvgBytesPerSec, 4);
    PutLe(&h[32], f.nBlockAlign, 2);
    PutLe(&h[34], f.wBitsPerSample, 2);
    PutLe(&h[36], f.cbSize, 2);
    PutLe(&h[46], static_cast<std::uint32_t>(frames), 4);
    return h;
}

// One byte is enough for every coding: a G.711 sample is a single byte, and a 16-bit zero is two
// equal ones. A-law has no code for exact zero, so its smallest positive step stands in.
std::uint8_t SilenceByte(int tag)
{
    return tag == WAVE_FORMAT_ALAW ? 0xD5 : tag == WAVE_FORMAT_MULAW ? 0xFF : 0x00;
}

// Holds a source open together with its probed layout, so that pieces may come back to any source
// in any order; the descriptors close when WriteSoundPieces returns.
struct OpenSource {
    posixio::UniqueFd fd;
    WaveSound sound;
};

// The gain ramp of a fade: frame i of n.
double FadeGain(SoundPiece::Kind kind, std::uint64_t i, std::uint64_t n)
{
    // `n` must not be 0. With n = 4 a fade in gives 0, 0.25, 0.5, 0.75 and a fade out the mirror
    // image 0.75, 0.5, 0.25, 0: the silent end is reached exactly, full level is left to the
    // neighbouring frame.
    const double share = static_cast<double>(i) / static_cast<double>(n);
    return kind == SoundPiece::Kind::FadeIn ? share : 1.0 - share - 1.0 / static_cast<double>(n);
}

// The most frames held in memory at once, for silence and fades alike; stereo A-law needs 64 KiB
// for them.
constexpr std::uint64_t kPieceFrames = 1u << 15;

// Coded bytes -> linear samples -> gain -> coded bytes, in `bytes` (one
// piece of `count` samples, `first` frames into a ramp of `n`).
void ApplyRamp(int tag, unsigned channels, std::uint8_t* bytes, std::size_t count, SoundPiece::Kind kind,
               std::uint64_t first, std::uint64_t n, std::vector<std::int16_t>& linear)
{
    // `linear` belongs to the caller so that its storage is reused from block to block. `count` is
    // in samples, not frames or bytes.
    linear.resize(count);
    auto* raw = reinterpret_cast<std::uint8_t*>(linear.data());
    if (tag == WAVE_FORMAT_ALAW)
        g711span::ALawToLinear(std::span<const std::uint8_t>(bytes, count), raw);
    else if (tag == WAVE_FORMAT_MULAW)
        g711span::MuLawToLinear(std::span<const std::uint8_t>(bytes, count), raw);
    else
        for (std::size_t i = 0; i < count; ++i)
            linear[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    for (std::size_t i = 0; i < count; ++i) {
        // The division gives all channels of a frame the same gain: in stereo, samples 6 and 7
        // both belong to frame 3. The clamp absorbs rounding just outside 0 to 1, so a scaled
        // sample still fits in 16 bits.
        const double gain = FadeGain(kind, first + i / channels, n);
        linear[i] = static_cast<std::int16_t>(std::lround(linear[i] * std::clamp(gain, 0.0, 1.0)));
    }
    if (tag == WAVE_FORMAT_ALAW) {
        g711span::LinearToALaw(std::span<const std::uint8_t>(raw, 2 * count), bytes);
    } else if (tag == WAVE_FORMAT_MULAW) {
        g711span::LinearToMuLaw(std::span<const std::uint8_t>(raw, 2 * count), bytes);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = static_cast<std::uint16_t>(linear[i]);
            bytes[2 * i] = static_cast<std::uint8_t>(v);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
    }
}

}  // namespace

std::optional<WaveSound> ProbeWaveSound(const std::string& path, FileFailure* why)
{
    WaveSound sound;
    if (ReadWaveFormat(path, &sound.format, why) == 0) return std::nullopt;
    const int tag = sound.format.wFormatTag;
    // Derived from the tag and channel count rather than from nBlockAlign; a channel count of 0 is
    // taken as 1, which also keeps the division below from dividing by zero.
    sound.frameBytes = (tag == WAVE_FORMAT_PCM ? 2u : 1u) * std::max<unsigned>(1, sound.format.nChannels);
    std::uint64_t size = 0;
    posixio::UniqueFd fd = posixio::OpenRegularForReading(path.c_str(), size);
    if (!fd) {
        NoteReadFailure(why, path, errno);
        return std::nullopt;
    }
    std::string problem;
    // A file cut short is edited as far as it goes, as the window shows it.
    if (const auto chunk = waveio::FindDataPart(fd.get(), size, &problem)) {
        sound.dataOffset = chunk->offset;
        // An incomplete last frame is dropped: 7 bytes of stereo A-law make 3 frames.
        sound.frames = chunk->size / sound.frameBytes;
        return sound;
    }
    // The empty sound the system writes: a header and nothing after it.
    if (size == waveio::kHeaderSize) {
        sound.dataOffset = waveio::kHeaderSize;
        return sound;
    }
    NoteReadFailure(why, path, 0, problem);
    return std::nullopt;
}

// `target` must not be one of the sources, since it is emptied before their sound is read. A
// failure after that point leaves it incomplete, so the caller may use it only on CONV_OK.
int WriteSoundPieces(std::span<const std::string> sources, std::span<const SoundPiece> pieces,
                     const std::string& target, FileFailure* why)
{
    if (sources.empty()) return CONV_NO_SOURCE;
    std::vector<OpenSource> open;
    for (const std::string& path : sources) {
        auto sound = ProbeWaveSound(path, why);
        if (!sound) return CONV_BAD_SOURCE_FORMAT;
        std::uint64_t size = 0;
        posixio::UniqueFd fd = posixio::OpenRegularForReading(path.c_str(), size);
        if (!fd) {
            NoteReadFailure(why, path, errno);
            return CONV_READ_FAILED;
        }
        // The first source is compared with itself, each later one with the first. No bytes are
        // recoded to fit, so one header has to be true of all of them.
        const WAVEFORMATEX& first = open.empty() ? sound->format : open.front().sound.format;
        if (!(sound->format == first)) {
            NoteReadFailure(why, path, 0, "the sound is coded otherwise");
            return CONV_BAD_SOURCE_FORMAT;
        }
        open.push_back({std::move(fd), *sound});
    }
    const WaveSound& layout = open.front().sound;
    const unsigned frameBytes = layout.frameBytes;
    std::uint64_t frames = 0;
    for (const SoundPiece& piece : pieces) {
        // Checking only the end is enough: a range whose begin is not below its end has length 0
        // and is skipped when writing.
        if (piece.kind != SoundPiece::Kind::Silence &&
            (piece.source < 0 || static_cast<std::size_t>(piece.source) >= open.size() ||
             piece.range.end > open[static_cast<std::size_t>(piece.source)].sound.frames))
            return CONV_BAD_SOURCE_FORMAT;
        frames += piece.range.Length();
    }
    const std::uint64_t dataSize = frames * frameBytes;
    // Still before the target is opened, so a result too long for the 32-bit size fields leaves
    // the old content alone.
    if (!waveio::FitsInWaveFile(dataSize)) {
        NoteWriteFailure(why, target, 0, kSoundTooLong);
        return CONV_WRITE_FAILED;
    }

    // Without O_CREAT a missing target is an error, and with O_NOFOLLOW so is a symbolic link as
    // the last part of the path.
    posixio::UniqueFd out(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
    // Reads errno, so it has to be called straight after the call that failed.
    auto failWrite = [&] {
        NoteWriteFailure(why, target, errno);
        return CONV_WRITE_FAILED;
    };
    if (!out) return failWrite();
    const auto header = HeaderFor(layout.format, dataSize, frames);
    if (!posixio::WriteAllAt(out.get(), header.data(), header.size(), 0)) return failWrite();

    const int tag = layout.format.wFormatTag;
    const unsigned channels = std::max<unsigned>(1, layout.format.nChannels);
    std::vector<std::uint8_t> buffer;
    std::vector<std::int16_t> linear;
    std::uint64_t at = waveio::kHeaderSize;
    try {
        for (const SoundPiece& piece : pieces) {
            const std::uint64_t length = piece.range.Length();
            if (length == 0) continue;
            if (piece.kind == SoundPiece::Kind::Silence) {
                // Filled once and written repeatedly; 70000 frames go out as 32768, 32768 and
                // 4464.
                buffer.assign(static_cast<std::size_t>(std::min(length, kPieceFrames) * frameBytes), SilenceByte(tag));
                for (std::uint64_t done = 0; done < length; done += kPieceFrames) {
                    const std::size_t bytes = static_cast<std::size_t>(std::min(length - done, kPieceFrames) * frameBytes);
                    if (!posixio::WriteAllAt(out.get(), buffer.data(), bytes, at)) return failWrite();
                    at += bytes;
                }
                continue;
            }
            const OpenSource& from = open[static_cast<std::size_t>(piece.source)];
            const std::uint64_t offset = from.sound.dataOffset + piece.range.begin * frameBytes;
            if (piece.kind == SoundPiece::Kind::Copy) {
                const auto copied = posixio::CopyAt(from.fd.get(), offset, out.get(), at, length * frameBytes);
                if (!copied) return failWrite();
                // Fewer bytes than asked for count as the source's failure, not the target's;
                // going on would leave the sound shorter than the header says.
                if (*copied != length * frameBytes) {
                    NoteReadFailure(why, sources[static_cast<std::size_t>(piece.source)], 0, kFileEndsEarly);
                    return CONV_READ_FAILED;
                }
                at += *copied;
                continue;
            }
            for (std::uint64_t done = 0; done < length; done += kPieceFrames) {
                const std::uint64_t n = std::min(length - done, kPieceFrames);
                buffer.resize(static_cast<std::size_t>(n * frameBytes));
                if (!posixio::ReadExactAt(from.fd.get(), buffer.data(), buffer.size(), offset + done * frameBytes)) {
                    NoteReadFailure(why, sources[static_cast<std::size_t>(piece.source)], errno, kFileEndsEarly);
                    return CONV_READ_FAILED;
                }
                const std::size_t samples = tag == WAVE_FORMAT_PCM ? buffer.size() / 2 : buffer.size();
                // `done` and `length` place the block within the whole ramp, so the gain runs on
                // across blocks: frame 32768 of a 65536-frame fade in gets 0.5.
                ApplyRamp(tag, channels, buffer.data(), samples, piece.kind, done, length, linear);
                if (!posixio::WriteAllAt(out.get(), buffer.data(), buffer.size(), at)) return failWrite();
                at += buffer.size();
            }
        }
    } catch (const std::bad_alloc&) {
        return CONV_NO_MEMORY;
    }
    // RIFF chunks start at even offsets. The pad byte is counted in the form's size but not in the
    // data chunk's: 7 sound bytes are declared as 7 and take up 8.
    if (dataSize % 2 == 1) {
        const std::uint8_t pad = 0;
        if (!posixio::WriteAllAt(out.get(), &pad, 1, at)) return failWrite();
    }
    // Closed explicitly because some write errors are only reported then.
    if (!out.close()) return failWrite();
    return CONV_OK;
}

int EditWaveFile(const std::string& source, RangeEdit edit, FrameRange range, const std::string& target,
                 FileFailure* why)
{
    const auto sound = ProbeWaveSound(source, why);
    if (!sound) return CONV_BAD_SOURCE_FORMAT;
    // The end is clamped first, then the begin to it, so the range can't be reversed: in a sound
    // of 100 frames, 150 to 200 becomes the empty range at 100.
    range.end = std::min(range.end, sound->frames);
    range.begin = std::min(range.begin, range.end);
    const FrameRange before{0, range.begin}, after{range.end, sound->frames};
    using Kind = SoundPiece::Kind;
    std::vector<SoundPiece> pieces;
    switch (edit) {
    // Deleting 40 to 60 of 100 frames leaves 80. Empty pieces are harmless here and below, and
    // deleting everything gives a header with no sound.
    case RangeEdit::Delete: pieces = {{Kind::Copy, 0, before}, {Kind::Copy, 0, after}}; break;
    case RangeEdit::Keep: pieces = {{Kind::Copy, 0, range}}; break;
    case RangeEdit::Silence: pieces = {{Kind::Copy, 0, before}, {Kind::Silence, 0, range}, {Kind::Copy, 0, after}}; break;
    case RangeEdit::FadeIn: pieces = {{Kind::Copy, 0, before}, {Kind::FadeIn, 0, range}, {Kind::Copy, 0, after}}; break;
    case RangeEdit::FadeOut: pieces = {{Kind::Copy, 0, before}, {Kind::FadeOut, 0, range}, {Kind::Copy, 0, after}}; break;
    }
    const std::string sources[] = {source};
    return WriteSoundPieces(sources, pieces, target, why);
}

int SpliceWaveFile(const std::string& source, FrameRange range, const std::string& insert, const std::string& target,
                   FileFailure* why)
{
    const auto sound = ProbeWaveSound(source, why);
    if (!sound) return CONV_BAD_SOURCE_FORMAT;
    const auto inserted = ProbeWaveSound(insert, why);
    if (!inserted) return CONV_BAD_SOURCE_FORMAT;
    range.end = std::min(range.end, sound->frames);
    range.begin = std::min(range.begin, range.end);
    using Kind = SoundPiece::Kind;
    // Replacing 40 to 60 of 100 frames with 30 gives 40 + 30 + 40 = 110. WriteSoundPieces refuses
    // an insert of another format.
    const SoundPiece pieces[] = {{Kind::Copy, 0, {0, range.begin}},
                                 {Kind::Copy, 1, {0, inserted->frames}},
                                 {Kind::Copy, 0, {range.end, sound->frames}}};
    const std::string sources[] = {source, insert};
    return WriteSoundPieces(sources, pieces, target, why);
}

int KeepWithFades(const std::string& source, FrameRange keep, std::uint64_t fadeFrames, const std::string& target,
                  FileFailure* why)
{
    const auto sound = ProbeWaveSound(source, why);
    if (!sound) return CONV_BAD_SOURCE_FORMAT;
    keep.end = std::min(keep.end, sound->frames);
    keep.begin = std::min(keep.begin, keep.end);
    // Half the length at most, so the two ramps can't overlap: 5 kept frames with a fade of 10
    // become ramps of 2 around 1 copied frame.
    const std::uint64_t fade = std::min(fadeFrames, keep.Length() / 2);
    using Kind = SoundPiece::Kind;
    // An end that coincides with the sound's own end gets no ramp: keeping 100 to 1000 of 1000
    // frames with a fade of 80 ramps 100 to 180 and copies the rest.
    const std::uint64_t in = keep.begin > 0 ? fade : 0, out = keep.end < sound->frames ? fade : 0;
    const SoundPiece pieces[] = {{Kind::FadeIn, 0, {keep.begin, keep.begin + in}},
                                 {Kind::Copy, 0, {keep.begin + in, keep.end - out}},
                                 {Kind::FadeOut, 0, {keep.end - out, keep.end}}};
    const std::string sources[] = {source};
    return WriteSoundPieces(sources, pieces, target, why);
}
