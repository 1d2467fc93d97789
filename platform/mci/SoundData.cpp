#include "platform/mci/SoundData.h"

#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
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
std::array<std::uint8_t, kWaveFormatExSize> StoredRecord(const WAVEFORMATEX& f)
{
    std::array<std::uint8_t, kWaveFormatExSize> r{};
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
// `shift`: where an RF64 header's "ds64" chunk moves that layout.
bool PatchFormat(int fd, const WAVEFORMATEX& format, std::uint64_t frames, std::uint64_t shift)
{
    char fmt[4] = {}, fact[4] = {};
    if (!posixio::ReadExactAt(fd, fmt, 4, shift + 12) || !posixio::ReadExactAt(fd, fact, 4, shift + 38) ||
        std::string_view(fmt, 4) != "fmt " || std::string_view(fact, 4) != "fact")
        return false;
    const auto record = StoredRecord(format);
    std::uint8_t count[4];
    PutLe(count, static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, 0xFFFFFFFFu)), 4);
    return posixio::WriteAllAt(fd, record.data(), record.size(), shift + 20) &&
           posixio::WriteAllAt(fd, count, 4, shift + 46);
}

// Linear samples of `count` coded samples at `p`.
void DecodeInto(int tag, const std::uint8_t* p, std::size_t count, std::int16_t* out)
{
    switch (tag) {
    case WAVE_FORMAT_ALAW:
        for (std::size_t i = 0; i < count; ++i) out[i] = ALawToLinear(p[i]);
        break;
    case WAVE_FORMAT_MULAW:
        for (std::size_t i = 0; i < count; ++i) out[i] = MuLawToLinear(p[i]);
        break;
    default:
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        break;
    }
}

// The coded byte of silence: what a file cut short under an open sound
// reads as from then on.
std::uint8_t SilenceByte(int tag)
{
    return tag == WAVE_FORMAT_ALAW ? 0xD5 : tag == WAVE_FORMAT_MULAW ? 0xFF : 0x00;
}

}  // namespace

// The data chunk of the file the sound was opened from; the descriptor keeps
// that file's content even when its name is given to another file.
struct SoundData::FileBytes {
    posixio::UniqueFd fd;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;   // whole frames only
    int tag = WAVE_FORMAT_PCM;

    // Bytes [at, at + n) into `out`; past what the file still has, silence.
    void Read(std::uint64_t at, std::size_t n, std::uint8_t* out) const
    {
        if (n == 0) return;
        std::size_t done = 0;
        while (done < n) {
            const ssize_t got = ::pread(fd.get(), out + done, n - done, static_cast<off_t>(offset + at + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        std::memset(out + done, SilenceByte(tag), n - done);
    }
};


SoundData::SoundData() : m_bytes(std::make_shared<Bytes>())
{
    GetDefaultFormat(m_format, WAVE_FORMAT_PCM);
}

std::size_t SoundData::SampleBytes() const
{
    return m_format.wFormatTag == WAVE_FORMAT_PCM ? 2 : 1;
}

std::uint64_t SoundData::ByteCount() const
{
    return m_file ? m_file->size : m_bytes->size();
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
        // No data chunk, or an empty one, is an empty sound (the file a new
        // recording starts from is like that). A file that ends before its
        // data chunk does gives the part that is there.
        std::uint64_t fileSize = 0;
        posixio::UniqueFd fd = posixio::OpenRegularForReading(path.c_str(), fileSize);
        if (!fd) return MCIERR_FILE_NOT_FOUND;
        if (const auto chunk = waveio::FindDataPart(fd.get(), fileSize)) {
            auto file = std::make_shared<FileBytes>();
            file->fd = std::move(fd);
            file->offset = chunk->offset;
            file->size = chunk->size - chunk->size % sound.FrameBytes();
            file->tag = tag;
            if (file->size > 0) sound.m_file = std::move(file);
        }
        out = std::move(sound);
        return 0;
    } catch (const std::bad_alloc&) {
        return MCIERR_OUT_OF_MEMORY;
    }
}

// Header, data straight from the file (or memory) and pad, as WriteWave
// writes them.
unsigned long SoundData::Save(const std::string& path) const
{
    if (path.empty()) return MCIERR_CANNOT_WRITE;
    // Replacing a file keeps its permissions and owner; the new file is private
    // until then.
    const auto attributes = files::AttributesForReplacing(path);
    files::ReplacementFile out(path);
    if (!out.IsOpen()) return MCIERR_CANNOT_WRITE;
    WAVEFORMATEX standard;
    GetDefaultFormat(standard, m_format.wFormatTag);
    const int tag = m_format.wFormatTag;
    bool ok = false;
    if (!m_file) {
        ok = waveio::WriteWave(out.Fd(), tag, *m_bytes) == tag;
    } else {
        const auto header = waveio::MakeWaveHeader(tag, m_file->size);
        ok = posixio::WriteAllAt(out.Fd(), header.data(), header.size(), 0);
        // The unchanged bytes are copied by the kernel; what the file no
        // longer has is silence, as playing it gives.
        const auto copied = ok ? posixio::CopyAt(m_file->fd.get(), m_file->offset, out.Fd(), header.size(),
                                                 m_file->size)
                               : std::nullopt;
        ok = copied.has_value();
        if (ok && *copied < m_file->size) {
            const std::vector<std::uint8_t> silence(m_file->size - *copied, SilenceByte(tag));
            ok = posixio::WriteAllAt(out.Fd(), silence.data(), silence.size(), header.size() + *copied);
        }
        const std::uint8_t pad = 0;
        if (ok && m_file->size % 2 == 1) ok = posixio::WriteAllAt(out.Fd(), &pad, 1, header.size() + m_file->size);
    }
    if (ok && !(standard == m_format))
        ok = PatchFormat(out.Fd(), m_format, Frames(), waveio::HeaderSizeFor(ByteCount()) - waveio::kHeaderSize);
    if (!ok || out.Commit(attributes, true) != 0) return MCIERR_CANNOT_WRITE;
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

namespace {

// Frames of a sound as it was when it was asked for, decoded piece by
// piece as a stream reads them: from the sound's file or from its bytes in
// memory, which the source shares so that later changes make their own.
class SoundSource final : public audio::IFrameSource {
public:
    using Reader = std::function<void(std::uint64_t at, std::size_t n, std::uint8_t* out)>;
    SoundSource(Reader read, int tag, std::size_t frameBytes, std::uint32_t channels, std::uint64_t first,
                std::uint64_t frames)
        : m_read(std::move(read)), m_tag(tag), m_frameBytes(frameBytes), m_channels(channels), m_first(first),
          m_frames(frames)
    {
    }
    std::uint64_t Frames() const override { return m_frames; }
    void Read(std::uint64_t from, std::uint64_t count, std::int16_t* out) const override
    {
        std::uint8_t coded[16384];
        const std::size_t perPiece = std::max<std::size_t>(1, sizeof coded / m_frameBytes);
        count = std::min(count, m_frames - std::min(from, m_frames));
        while (count > 0) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, perPiece));
            m_read((m_first + from) * m_frameBytes, n * m_frameBytes, coded);
            DecodeInto(m_tag, coded, n * m_channels, out);
            out += n * m_channels;
            from += n;
            count -= n;
        }
    }

private:
    Reader m_read;
    int m_tag;
    std::size_t m_frameBytes;
    std::uint32_t m_channels;
    std::uint64_t m_first, m_frames;
};

}  // namespace

std::shared_ptr<const audio::IFrameSource> SoundData::Source(std::uint64_t from, std::uint64_t to) const
{
    to = std::min(to, Frames());
    from = std::min(from, to);
    SoundSource::Reader read;
    if (m_file) {
        read = [file = m_file](std::uint64_t at, std::size_t n, std::uint8_t* out) { file->Read(at, n, out); };
    } else {
        read = [bytes = std::shared_ptr<const Bytes>(m_bytes)](std::uint64_t at, std::size_t n, std::uint8_t* out) {
            if (n > 0) std::memcpy(out, bytes->data() + at, n);
        };
    }
    return std::make_shared<SoundSource>(std::move(read), m_format.wFormatTag, FrameBytes(), m_format.nChannels,
                                         from, to - from);
}

std::vector<std::int16_t> SoundData::Decode(std::uint64_t from, std::uint64_t to) const
{
    const auto source = Source(from, to);
    std::vector<std::int16_t> samples(source->Frames() * m_format.nChannels);
    source->Read(0, source->Frames(), samples.data());
    return samples;
}

std::vector<std::uint8_t> SoundData::StoredBytes(std::uint64_t from, std::uint64_t to) const
{
    to = std::min(to, Frames());
    if (from >= to) return {};
    const std::size_t at = static_cast<std::size_t>(from * FrameBytes());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>((to - from) * FrameBytes()));
    if (m_file)
        m_file->Read(at, bytes.size(), bytes.data());
    else
        std::copy_n(m_bytes->begin() + static_cast<std::ptrdiff_t>(at), bytes.size(), bytes.begin());
    return bytes;
}

std::vector<std::uint8_t>& SoundData::Own()
{
    if (m_file) {
        auto bytes = std::make_shared<Bytes>(m_file->size);
        m_file->Read(0, bytes->size(), bytes->data());
        m_bytes = std::move(bytes);
        m_file.reset();
    } else if (m_bytes.use_count() > 1) {
        m_bytes = std::make_shared<Bytes>(*m_bytes);   // a stream still plays the old sound
    }
    return *m_bytes;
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
    Bytes& own = Own();
    if (start + bytes.size() > own.size()) own.resize(start + bytes.size());
    std::copy(bytes.begin(), bytes.end(), own.begin() + static_cast<std::ptrdiff_t>(start));
}

void SoundData::Insert(std::uint64_t at, std::span<const std::int16_t> samples)
{
    const auto bytes = Encode(samples.first(samples.size() - samples.size() % m_format.nChannels));
    const std::size_t start = std::min(at, Frames()) * FrameBytes();
    Bytes& own = Own();
    own.insert(own.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin(), bytes.end());
}

void SoundData::Erase(std::uint64_t from, std::uint64_t to)
{
    to = std::min(to, Frames());
    from = std::min(from, to);
    const std::uint64_t begin = from * FrameBytes(), end = to * FrameBytes();
    if (m_file) {
        // Only what stays is brought into memory.
        auto bytes = std::make_shared<Bytes>(m_file->size - (end - begin));
        m_file->Read(0, begin, bytes->data());
        m_file->Read(end, m_file->size - end, bytes->data() + begin);
        m_bytes = std::move(bytes);
        m_file.reset();
        return;
    }
    Bytes& own = Own();
    own.erase(own.begin() + static_cast<std::ptrdiff_t>(begin), own.begin() + static_cast<std::ptrdiff_t>(end));
}
