#include "platform/mci/SoundData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>

#include "core/Block.h"
#include "core/G711.h"
#include "core/SoundFiles.h"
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
// places of that layout, before the file is renamed into place.
bool PatchFormat(const std::string& path, const WAVEFORMATEX& format, std::uint64_t frames)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    char fmt[4] = {}, fact[4] = {};
    f.seekg(12);
    f.read(fmt, 4);
    f.seekg(38);
    f.read(fact, 4);
    if (!f || std::string_view(fmt, 4) != "fmt " || std::string_view(fact, 4) != "fact")
        return false;
    const auto record = StoredRecord(format);
    std::uint8_t count[4];
    PutLe(count, static_cast<std::uint32_t>(frames), 4);
    f.seekp(20);
    f.write(reinterpret_cast<const char*>(record.data()), record.size());
    f.seekp(46);
    f.write(reinterpret_cast<const char*>(count), 4);
    f.flush();
    return static_cast<bool>(f);
}

// A new empty file beside `path` (same folder, so the rename is atomic),
// created with the usual permissions; empty on failure.
std::string CreateTempBeside(const std::string& path)
{
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                      static_cast<unsigned long long>(random() & 0xffffffffffffULL));
        const std::string name = path + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

bool SyncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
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
        std::error_code ec;
        std::ifstream probe(path, std::ios::binary);
        if (!std::filesystem::is_regular_file(path, ec) || !probe.is_open())
            return MCIERR_FILE_NOT_FOUND;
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
    auto block = Block::CopyOf(m_bytes);
    if (!block) return MCIERR_OUT_OF_MEMORY;
    const std::string temp = CreateTempBeside(path);
    if (temp.empty()) return MCIERR_CANNOT_WRITE;

    WAVEFORMATEX standard;
    GetDefaultFormat(standard, m_format.wFormatTag);
    const int tag = m_format.wFormatTag;
    bool ok = WriteWaveFile(temp, tag, *block) == tag;
    if (ok && !(standard == m_format)) ok = PatchFormat(temp, m_format, Frames());
    ok = ok && SyncFile(temp);
    if (ok) {
        // Replacing a file keeps its permissions.
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) ::chmod(temp.c_str(), st.st_mode & 07777);
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        std::remove(temp.c_str());
        return MCIERR_CANNOT_WRITE;
    }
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
