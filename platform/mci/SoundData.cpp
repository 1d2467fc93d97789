#include "platform/mci/SoundData.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <new>

#include "core/G711.h"
#include "core/PosixIo.h"
#include "core/ReplacementFile.h"
#include "core/SoundFiles.h"
#include "core/WaveIo.h"
#include "platform/mci/MciErrors.h"

namespace {

void PutLe(std::uint8_t* p, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The format record as it is stored, from the fields that matter.
std::array<std::uint8_t, WAVEFORMATEX_SIZE> StoredRecord(const WAVEFORMATEX& f)
{
    std::array<std::uint8_t, WAVEFORMATEX_SIZE> r{};
    PutLe(&r[0], f.wFormatTag, 2);
    PutLe(&r[2], f.nChannels, 2);
    PutLe(&r[4], f.nSamplesPerSec, 4);
    PutLe(&r[8], f.nAvgBytesPerSec, 4);
    PutLe(&r[12], f.nBlockAlign, 2);
    PutLe(&r[14], f.wBitsPerSample, 2);
    PutLe(&r[16], f.cbSize, 2);
    return r;
}

// The core writes every file in the standard format of its tag. A G.711
// sound of another rate or channel count gets its own format record (and
// its frame count in "fact") written over the standard one, at the fixed
// places of that layout, before the file takes its name.
bool PatchFormat(int fd, const WAVEFORMATEX& format, std::uint64_t frames)
{
    char fmt[4] = {}, fact[4] = {};
    if (!posixio::ReadExactAt(fd, fmt, 4, 12) || !posixio::ReadExactAt(fd, fact, 4, 38) ||
        std::string_view(fmt, 4) != "fmt " || std::string_view(fact, 4) != "fact")
        return false;
    const auto record = StoredRecord(format);
    std::uint8_t count[4];
    PutLe(count, static_cast<std::uint32_t>(frames), 4);
    return posixio::WriteAllAt(fd, record.data(), record.size(), 20) && posixio::WriteAllAt(fd, count, 4, 46);
}

}  // namespace

SoundData::SoundData()
{
    GetDefaultFormat(m_format, WAVE_FORMAT_PCM);
}

std::size_t SoundData::SampleBytes() const
{
    return m_format.wFormatTag == WAVE_FORMAT_PCM ? 2 : 1;
}

unsigned long SoundData::Load(const std::string& path, SoundData& out)
{
    WAVEFORMATEX format;
    const int tag = ReadWaveFormat(path, &format);
    if (tag == 0) {
        // A FIFO must not be opened here: it would block until a writer came.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return MCIERR_FILE_NOT_FOUND;
        std::ifstream probe(path, std::ios::binary);
        if (!probe.is_open()) return MCIERR_FILE_NOT_FOUND;
        return MCIERR_UNSUPPORTED_FORMAT;
    }
    if (!audio::IsValidSpec({format.nSamplesPerSec, format.nChannels}))
        return MCIERR_UNSUPPORTED_FORMAT;
    try {
        SoundData sound;
        // Only what tells how to play it; the rest follows from it.
        const std::uint16_t sampleBytes = tag == WAVE_FORMAT_PCM ? 2 : 1;
        sound.m_format = WAVEFORMATEX{};
        sound.m_format.wFormatTag = static_cast<std::uint16_t>(tag);
        sound.m_format.nChannels = format.nChannels;
        sound.m_format.nSamplesPerSec = format.nSamplesPerSec;
        sound.m_format.nBlockAlign = static_cast<std::uint16_t>(sampleBytes * format.nChannels);
        sound.m_format.nAvgBytesPerSec = format.nSamplesPerSec * sound.m_format.nBlockAlign;
        sound.m_format.wBitsPerSample = static_cast<std::uint16_t>(8 * sampleBytes);
        // An empty data chunk reads as no block: an empty sound (the file a
        // new recording starts from is like that).
        if (auto block = ReadWaveData(path)) {
            const std::size_t whole = block->size() - block->size() % sound.FrameBytes();
            sound.m_bytes.assign(block->data(), block->data() + whole);
        }
        out = std::move(sound);
        return 0;
    } catch (const std::bad_alloc&) {
        return MCIERR_OUT_OF_MEMORY;
    }
}

unsigned long SoundData::Save(const std::string& path) const
{
    if (path.empty()) return MCIERR_CANNOT_WRITE;
    // Replacing a file keeps its permissions; the new file is private
    // until then.
    const unsigned mode = files::ModeForReplacing(path);
    files::ReplacementFile out(path);
    if (!out.IsOpen()) return MCIERR_CANNOT_WRITE;
    WAVEFORMATEX standard;
    GetDefaultFormat(standard, m_format.wFormatTag);
    const int tag = m_format.wFormatTag;
    bool ok = waveio::WriteWave(out.Fd(), tag, m_bytes) == tag;
    if (ok && !(standard == m_format)) ok = PatchFormat(out.Fd(), m_format, Frames());
    if (!ok || out.Commit(mode, true) != 0) return MCIERR_CANNOT_WRITE;
    return 0;
}

std::uint64_t SoundData::MsToFrame(std::uint64_t ms) const
{
    if (ms >= LengthMs()) return Frames();
    return ms * m_format.nSamplesPerSec / 1000;
}

std::uint64_t SoundData::FrameToMs(std::uint64_t frame) const
{
    return frame * 1000 / m_format.nSamplesPerSec;
}

std::vector<std::int16_t> SoundData::Decode(std::uint64_t from, std::uint64_t to) const
{
    to = std::min(to, Frames());
    from = std::min(from, to);
    const std::size_t count = (to - from) * m_format.nChannels;
    std::vector<std::int16_t> samples(count);
    const std::uint8_t* p = m_bytes.data() + from * FrameBytes();
    switch (m_format.wFormatTag) {
    case WAVE_FORMAT_ALAW:
        for (std::size_t i = 0; i < count; ++i) samples[i] = ALawToLinear(p[i]);
        break;
    case WAVE_FORMAT_MULAW:
        for (std::size_t i = 0; i < count; ++i) samples[i] = MuLawToLinear(p[i]);
        break;
    default:
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = static_cast<std::int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        break;
    }
    return samples;
}

std::vector<std::uint8_t> SoundData::Encode(std::span<const std::int16_t> samples) const
{
    std::vector<std::uint8_t> bytes(samples.size() * SampleBytes());
    switch (m_format.wFormatTag) {
    case WAVE_FORMAT_ALAW:
        for (std::size_t i = 0; i < samples.size(); ++i) bytes[i] = LinearToALaw(samples[i]);
        break;
    case WAVE_FORMAT_MULAW:
        for (std::size_t i = 0; i < samples.size(); ++i) bytes[i] = LinearToMuLaw(samples[i]);
        break;
    default:
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto v = static_cast<std::uint16_t>(samples[i]);
            bytes[2 * i] = static_cast<std::uint8_t>(v & 0xff);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        break;
    }
    return bytes;
}

void SoundData::Overwrite(std::uint64_t at, std::span<const std::int16_t> samples)
{
    const auto bytes = Encode(samples.first(samples.size() - samples.size() % m_format.nChannels));
    const std::size_t start = std::min(at, Frames()) * FrameBytes();
    if (start + bytes.size() > m_bytes.size()) m_bytes.resize(start + bytes.size());
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + start);
}

void SoundData::Insert(std::uint64_t at, std::span<const std::int16_t> samples)
{
    const auto bytes = Encode(samples.first(samples.size() - samples.size() % m_format.nChannels));
    const std::size_t start = std::min(at, Frames()) * FrameBytes();
    m_bytes.insert(m_bytes.begin() + start, bytes.begin(), bytes.end());
}

void SoundData::Erase(std::uint64_t from, std::uint64_t to)
{
    to = std::min(to, Frames());
    from = std::min(from, to);
    m_bytes.erase(m_bytes.begin() + from * FrameBytes(), m_bytes.begin() + to * FrameBytes());
}
