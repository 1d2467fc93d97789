// RIFF wave files and raw G.711 files. The reader trusts nothing in a file:
// every size is checked against the file's real length before anything is
// allocated or read, and all offsets are computed in 64 bits so that sizes
// near 2^32 cannot wrap.

#include "core/SoundFiles.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "core/PosixIo.h"
#include "core/TextCase.h"
#include "core/WaveIo.h"

namespace {

using posixio::UniqueFd;

constexpr std::size_t kMinFormatChunk = 2;  // enough for the format tag

constexpr const char* kEmptyFile = kFileIsEmpty;
constexpr const char* kNotWave = "not a RIFF \"WAVE\" file";
constexpr const char* kNoMemory = "not enough memory";
constexpr const char* kFormatTooShort = "the \"fmt \" chunk is too short";
constexpr const char* kFormatPastEnd = "the \"fmt \" chunk runs past the end of the file";
constexpr const char* kFormatRefused = "its sound format is not accepted";
constexpr const char* kDataEmpty = "the \"data\" chunk is empty";
constexpr const char* kDataPastEnd = "the \"data\" chunk runs past the end of the file";
constexpr const char* kNoDs64 = "an RF64 file without its \"ds64\" chunk";

// The reasons are built only when someone asks for them.
void SetProblem(std::string* problem, const char* text) {
    if (problem) *problem = text;
}

// A failed read: the system's reason, or the end of the file where the
// sizes promised more.
std::string ReadProblem() {
    return errno != 0 ? std::strerror(errno) : kFileEndsEarly;
}

// errno is cleared first so that a value left by some earlier call cannot pass for the reason of
// this failure; ReadProblem takes an errno that is still 0 to mean that the bytes ran out.
bool ReadAt(int fd, void* buffer, std::size_t length, std::uint64_t offset) {
    errno = 0;
    return posixio::ReadExactAt(fd, buffer, length, offset);
}

// Reads the small chunk headers through a buffer, so that a file of
// millions of tiny chunks costs a few large reads instead of one system
// call per chunk (13 million of them took half a minute).
class HeaderReader {
public:
    HeaderReader(int fd, std::uint64_t fileSize) : m_fd(fd), m_fileSize(fileSize) {}
    bool Read(void* out, std::size_t length, std::uint64_t offset) {
        // The buffer is a window on the file, `m_length` bytes from `m_start`. Testing `offset <
        // m_start` first keeps the subtraction from wrapping, and the initial length of 0 makes
        // the first request fill the window.
        if (offset < m_start || offset - m_start + length > m_length) {
            // From the end of the file on, `m_fileSize - offset` would be 0 or wrap, so the plain
            // read is left to give the result.
            if (offset >= m_fileSize) return ReadAt(m_fd, out, length, offset);
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(sizeof m_buffer, m_fileSize - offset));
            if (want < length || !ReadAt(m_fd, m_buffer, want, offset)) return ReadAt(m_fd, out, length, offset);
            m_start = offset;
            m_length = want;
        }
        std::memcpy(out, m_buffer + (offset - m_start), length);
        return true;
    }

private:
    int m_fd;
    std::uint64_t m_fileSize;
    std::uint64_t m_start = 0;
    std::size_t m_length = 0;
    // With empty chunks, one fill serves up to 16384 / 8 = 2048 headers.
    std::uint8_t m_buffer[16384];
};

struct ChunkPlace {
    std::uint64_t offset = 0;  // first data byte
    std::uint64_t size = 0;    // as the file declares it (RF64: from "ds64" where the field says so)
    std::uint32_t field = 0;   // the chunk's own 32-bit size field
    bool rf64 = false;         // found in an RF64 form
};

std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t Le64(const std::uint8_t* p) {
    return Le32(p) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutLe64(std::uint8_t* p, std::uint64_t v) {
    PutLe32(p, static_cast<std::uint32_t>(v));
    PutLe32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
void PutLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
bool IsId(const std::uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

// The size field of writers that could not (or would not) give the size.
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;
// "ds64": the RF64 form's and data chunk's sizes (and the sample count) in 64 bits.
constexpr std::uint32_t kDs64Sizes = 24;

// The next chunk after one at `offset` with `size` data bytes (pad included).
std::uint64_t NextChunk(std::uint64_t offset, std::uint64_t size) {
    return offset + 8 + size + (size & 1u);
}

// The first sub-chunk `id` of the first RIFF (or RF64) "WAVE" form in the
// file. The form's own size only bounds the search; a size past the end of
// the file, or one left at 0 or 0xFFFFFFFF (as streaming writers leave it),
// is the file's. `problem`, when given, learns why there is none.
std::optional<ChunkPlace> FindWaveChunk(int fd, std::uint64_t fileSize, const char (&id)[5],
                                        std::string* problem = nullptr) {
    if (fileSize == 0) {
        SetProblem(problem, kEmptyFile);
        return std::nullopt;
    }
    std::uint8_t header[12];
    HeaderReader reader(fd, fileSize);
    std::uint64_t pos = 0;
    for (;;) {
        if (pos + 8 > fileSize) {
            SetProblem(problem, kNotWave);
            return std::nullopt;
        }
        if (!reader.Read(header, 8, pos)) {
            if (problem) *problem = ReadProblem();
            return std::nullopt;
        }
        const std::uint32_t size = Le32(header + 4);
        if (IsId(header, "RIFF") || IsId(header, "RF64")) {
            if (pos + 12 > fileSize) {
                SetProblem(problem, kNotWave);
                return std::nullopt;
            }
            if (!reader.Read(header + 8, 4, pos + 8)) {
                if (problem) *problem = ReadProblem();
                return std::nullopt;
            }
            if (IsId(header + 8, "WAVE")) break;
        }
        pos = NextChunk(pos, size);
    }
    const bool rf64 = IsId(header, "RF64");
    std::uint64_t formSize = Le32(header + 4);
    std::uint64_t dataSize = 0;   // RF64: the data chunk's, from "ds64"
    if (rf64) {
        // Its sizes come first, in a "ds64" chunk.
        std::uint8_t ds64[8 + kDs64Sizes];
        if (pos + 12 + sizeof ds64 > fileSize || !reader.Read(ds64, sizeof ds64, pos + 12) ||
            !IsId(ds64, "ds64") || Le32(ds64 + 4) < kDs64Sizes) {
            SetProblem(problem, kNoDs64);
            return std::nullopt;
        }
        if (formSize == kUnknownSize) formSize = Le64(ds64 + 8);
        dataSize = Le64(ds64 + 16);
    }
    // 64-bit sizes may be anything: compared with what is left, never added blindly.
    const bool toFileEnd = formSize == 0 || formSize == kUnknownSize || formSize > fileSize - pos - 8;
    const std::uint64_t formEnd = toFileEnd ? fileSize : pos + 8 + formSize;
    for (std::uint64_t sub = pos + 12; sub + 8 <= formEnd;) {
        if (!reader.Read(header, 8, sub)) {
            if (problem) *problem = ReadProblem();
            return std::nullopt;
        }
        const std::uint32_t field = Le32(header + 4);
        const std::uint64_t size = rf64 && field == kUnknownSize && IsId(header, "data") ? dataSize : field;
        if (IsId(header, id)) return ChunkPlace{sub + 8, size, field, rf64};
        if (size > formEnd - sub - 8) break;   // runs past the form: nothing after it
        sub = NextChunk(sub, size);
    }
    if (problem) *problem = std::string("no \"") + id + "\" chunk";
    return std::nullopt;
}

// Do the 8 bytes at `offset` look like the header of a chunk that fits in
// what is left of the file (after an empty data chunk), rather than sound?
bool LooksLikeChunk(int fd, std::uint64_t offset, std::uint64_t left) {
    std::uint8_t header[8];
    if (left < 8 || !ReadAt(fd, header, 8, offset)) return false;
    for (int i = 0; i < 4; ++i)
        if (header[i] < 0x20 || header[i] > 0x7E) return false;
    return Le32(header + 4) <= left - 8;
}

bool WithinFile(const ChunkPlace& chunk, std::uint64_t fileSize) {
    // The offset is tested first so that the subtraction cannot wrap. In a file of 100 bytes, a
    // chunk at 58 may hold 42 bytes but not 43.
    return chunk.offset <= fileSize && chunk.size <= fileSize - chunk.offset;
}

// `p` must point to 18 readable bytes, even when the file's chunk was shorter.
WAVEFORMATEX ParseFormat(const std::uint8_t* p) {
    WAVEFORMATEX f;
    f.wFormatTag = Le16(p);
    f.nChannels = Le16(p + 2);
    f.nSamplesPerSec = Le32(p + 4);
    f.nAvgBytesPerSec = Le32(p + 8);
    f.nBlockAlign = Le16(p + 12);
    f.wBitsPerSample = Le16(p + 14);
    f.cbSize = Le16(p + 16);
    return f;
}

// The inverse of ParseFormat. The fields go out one by one because the struct in memory has the
// machine's byte order and is usually padded to 20 bytes, so copying it whole would not give the
// 18-byte record.
void StoreFormat(std::uint8_t* p, const WAVEFORMATEX& f) {
    PutLe16(p, f.wFormatTag);
    PutLe16(p + 2, f.nChannels);
    PutLe32(p + 4, f.nSamplesPerSec);
    PutLe32(p + 8, f.nAvgBytesPerSec);
    PutLe16(p + 12, f.nBlockAlign);
    PutLe16(p + 14, f.wBitsPerSample);
    PutLe16(p + 16, f.cbSize);
}

}  // namespace

namespace waveio {

// The limit comes from the RIFF size field, which counts the header less its first 8 bytes, the
// data and the pad byte. With a header of 58 bytes the largest size is 4294967244; one byte more
// is odd, needs a pad and no longer fits.
bool FitsInWaveFile(std::uint64_t dataSize) noexcept {
    return dataSize <= 0xFFFFFFFFull - (kHeaderSize - 8) - (dataSize & 1u);
}

// A-law takes 8000 bytes a second against 16000 for PCM, so it gives the longest time: 4294967295
// * 1000 / 8000 = 536870911 ms, about 149 hours. The product needs 64 bits.
std::uint64_t LongestSoundMs() noexcept {
    const std::uint64_t largest = 0xFFFFFFFFull;   // the data chunk's size field, whoever wrote the file
    WAVEFORMATEX format;
    GetDefaultFormat(format, WAVE_FORMAT_ALAW);
    return largest * 1000 / format.nAvgBytesPerSec;
}

std::array<std::uint8_t, kHeaderSize> MakeHeader(int tag, std::uint64_t n) noexcept {
    WAVEFORMATEX format;
    GetDefaultFormat(format, tag);
    return MakeHeaderFor(format, n);
}

std::array<std::uint8_t, kHeaderSize> MakeHeaderFor(const WAVEFORMATEX& format, std::uint64_t n) noexcept {
    const std::uint32_t pad = n & 1u;
    std::array<std::uint8_t, kHeaderSize> h{};
    std::memcpy(h.data(), "RIFF", 4);
    PutLe32(h.data() + 4, static_cast<std::uint32_t>(kHeaderSize - 8 + n + pad));
    std::memcpy(h.data() + 8, "WAVE", 4);
    std::memcpy(h.data() + 12, "fmt ", 4);
    PutLe32(h.data() + 16, kWaveFormatExSize);
    StoreFormat(h.data() + 20, format);
    std::memcpy(h.data() + 38, "fact", 4);
    PutLe32(h.data() + 42, 4);
    // The frame count, in 64 bits: n * 8 overflows 32 bits from 512 MiB on.
    const std::uint64_t frameBytes =
        format.nBlockAlign ? format.nBlockAlign : std::max<std::uint64_t>(1, format.wBitsPerSample / 8);
    PutLe32(h.data() + 46, static_cast<std::uint32_t>(n / frameBytes));
    std::memcpy(h.data() + 50, "data", 4);
    PutLe32(h.data() + 54, static_cast<std::uint32_t>(n));
    return h;
}

std::uint64_t HeaderSizeFor(std::uint64_t dataSize) noexcept {
    return FitsInWaveFile(dataSize) ? kHeaderSize : kRf64HeaderSize;
}

WaveHeader MakeWaveHeader(int tag, std::uint64_t n) noexcept {
    WaveHeader out;
    if (FitsInWaveFile(n)) {
        const auto plain = MakeHeader(tag, n);
        std::memcpy(out.bytes.data(), plain.data(), plain.size());
        out.length = plain.size();
        return out;
    }
    // RF64: the plain layout after a "ds64" chunk, its own size fields
    // (form, data, and the sample count in "fact") left at 0xFFFFFFFF.
    WAVEFORMATEX format;
    GetDefaultFormat(format, tag);
    std::uint8_t* h = out.bytes.data();
    constexpr std::uint32_t kDs64 = 8 + kDs64Sizes + 4;   // with an empty table
    std::memcpy(h, "RF64", 4);
    PutLe32(h + 4, kUnknownSize);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "ds64", 4);
    PutLe32(h + 16, kDs64 - 8);
    PutLe64(h + 20, kRf64HeaderSize - 8 + n + (n & 1u));
    PutLe64(h + 28, n);
    PutLe64(h + 36, n * 8 / format.wBitsPerSample);
    PutLe32(h + 44, 0);
    const auto plain = MakeHeader(tag, 0);
    std::memcpy(h + 12 + kDs64, plain.data() + 12, kHeaderSize - 12);
    std::uint8_t* rest = h + kDs64;   // the plain layout's offsets from here
    PutLe32(rest + 46, kUnknownSize);
    PutLe32(rest + 54, kUnknownSize);
    out.length = kRf64HeaderSize;
    return out;
}

int WriteWave(int fd, int tag, std::span<const std::uint8_t> data) noexcept {
    const std::uint64_t n = data.size();
    const std::uint32_t pad = n & 1u;
    const auto h = MakeWaveHeader(tag, n);
    static const std::uint8_t zero = 0;
    const iovec pieces[] = {
        {const_cast<std::uint8_t*>(h.data()), h.size()},
        {const_cast<std::uint8_t*>(data.data()), data.size()},
        {const_cast<std::uint8_t*>(&zero), pad},
    };
    return posixio::WriteAll(fd, pieces) ? tag : 0;
}

std::optional<DataChunk> FindDataPart(int fd, std::uint64_t fileSize, std::string* problem) {
    const auto chunk = FindWaveChunk(fd, fileSize, "data", problem);
    if (!chunk) return std::nullopt;
    const std::uint64_t left = fileSize - std::min(chunk->offset, fileSize);
    DataChunk data{chunk->offset, chunk->size, chunk->size, false};
    // A size that says nothing: the sound is what the file holds from here
    // on, unless an empty chunk is followed by another one.
    if (!chunk->rf64 && (chunk->field == kUnknownSize ||
                         (chunk->field == 0 && left > 0 && !LooksLikeChunk(fd, chunk->offset, left)))) {
        data.size = data.declared = left;
        data.toEndOfFile = true;
    }
    if (data.size == 0) {
        SetProblem(problem, kDataEmpty);
        return std::nullopt;
    }
    if (data.size > left) {
        if (left == 0) {
            SetProblem(problem, kDataPastEnd);
            return std::nullopt;
        }
        data.size = left;
    }
    return data;
}

std::optional<DataChunk> FindData(int fd, std::uint64_t fileSize, std::string* problem) {
    auto data = FindDataPart(fd, fileSize, problem);
    if (data && data->size < data->declared) {
        SetProblem(problem, kDataPastEnd);
        return std::nullopt;
    }
    return data;
}

}  // namespace waveio

int ReadWaveFormat(const std::string& path, WAVEFORMATEX* out, FileFailure* why) {
    if (out) *out = WAVEFORMATEX{};
    std::uint64_t fileSize = 0;
    UniqueFd fd = posixio::OpenRegularForReading(path.c_str(), fileSize);
    if (!fd) {
        NoteOpenFailure(why, path, errno);
        return 0;
    }
    std::string problem;
    const auto chunk = FindWaveChunk(fd.get(), fileSize, "fmt ", why ? &problem : nullptr);
    if (!chunk || chunk->size < kMinFormatChunk || !WithinFile(*chunk, fileSize)) {
        if (chunk) SetProblem(&problem, chunk->size < kMinFormatChunk ? kFormatTooShort : kFormatPastEnd);
        NoteReadFailure(why, path, 0, problem);
        return 0;
    }

    // The fields beyond a short chunk stay 0.
    std::uint8_t record[kWaveFormatExSize] = {};
    const std::size_t length = std::min<std::size_t>(chunk->size, kWaveFormatExSize);
    if (!ReadAt(fd.get(), record, length, chunk->offset)) {
        NoteReadFailure(why, path, errno);
        return 0;
    }
    const WAVEFORMATEX format = ParseFormat(record);

    const bool accepted = format.wFormatTag == WAVE_FORMAT_ALAW || format.wFormatTag == WAVE_FORMAT_MULAW ||
                          (format.wFormatTag == WAVE_FORMAT_PCM && IsSupportedPcmFormat(format));
    if (!accepted) {
        NoteReadFailure(why, path, 0, kFormatRefused);
        return 0;
    }
    if (out) *out = format;
    return format.wFormatTag;
}

std::optional<Block> ReadWaveData(const std::string& path, FileFailure* why) {
    std::uint64_t fileSize = 0;
    UniqueFd fd = posixio::OpenRegularForReading(path.c_str(), fileSize);
    if (!fd) {
        NoteOpenFailure(why, path, errno);
        return std::nullopt;
    }
    std::string problem;
    const auto chunk = waveio::FindData(fd.get(), fileSize, why ? &problem : nullptr);
    if (!chunk) {
        NoteReadFailure(why, path, 0, problem);
        return std::nullopt;
    }
    auto block = Block::Allocate(chunk->size);
    if (!block) {
        NoteReadFailure(why, path, 0, kNoMemory);
        return std::nullopt;
    }
    if (!ReadAt(fd.get(), block->data(), block->size(), chunk->offset)) {
        NoteReadFailure(why, path, errno);
        return std::nullopt;
    }
    return block;
}

std::optional<WaveDataLength> ReadWaveDataLength(const std::string& path) {
    std::uint64_t fileSize = 0;
    UniqueFd fd = posixio::OpenRegularForReading(path.c_str(), fileSize);
    const auto chunk = fd ? waveio::FindDataPart(fd.get(), fileSize) : std::nullopt;
    if (!chunk) return std::nullopt;
    return WaveDataLength{chunk->size, chunk->declared, chunk->toEndOfFile};
}

int WriteWaveFile(const std::string& path, int tag, const Block& block, FileFailure* why) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
    if (!fd) {
        NoteWriteFailure(why, path, errno);
        return 0;
    }
    const int written = waveio::WriteWave(fd.get(), tag, block.bytes());
    if (written == 0) NoteWriteFailure(why, path, errno);
    if (!fd.close()) {
        NoteWriteFailure(why, path, errno);
        return 0;
    }
    return written;
}

std::optional<Block> ReadRawFile(const std::string& path, FileFailure* why) {
    std::uint64_t fileSize = 0;
    UniqueFd fd = posixio::OpenRegularForReading(path.c_str(), fileSize);
    if (!fd) {
        NoteOpenFailure(why, path, errno);
        return std::nullopt;
    }
    if (fileSize == 0) {
        NoteReadFailure(why, path, 0, kEmptyFile);
        return std::nullopt;
    }
    auto block = fileSize > SIZE_MAX ? std::nullopt : Block::Allocate(static_cast<std::size_t>(fileSize));
    if (!block) {
        NoteReadFailure(why, path, 0, kNoMemory);
        return std::nullopt;
    }
    if (!ReadAt(fd.get(), block->data(), block->size(), 0)) {
        NoteReadFailure(why, path, errno);
        return std::nullopt;
    }
    return block;
}

namespace {

// The extension after the last dot of the file name, or none.
std::optional<std::string_view> ExtensionOf(std::string_view path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    // A dot in a folder's name does not count: "/a.b/song" has no extension. A name ending in a
    // dot has an empty one.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return std::nullopt;
    return path.substr(dot + 1);
}

}  // namespace

// Names without a known extension also come out as A-law, so this does not tell whether a file is
// raw; IsRawFileName does.
int GetRawFileType(std::string_view path) {
    const auto ext = ExtensionOf(path);
    return ext && LowerCase(*ext) == "ulw" ? WAVE_FORMAT_MULAW : WAVE_FORMAT_ALAW;
}

bool IsRawFileName(std::string_view path) {
    const auto ext = ExtensionOf(path);
    if (!ext) return false;
    const std::string lower = LowerCase(*ext);
    return lower == "alw" || lower == "ulw";
}

// Tags other than PCM get the 8-bit layout. The byte rate is the sample rate times the block size,
// 8000 * 2 = 16000 for PCM. Neither it nor the sample width is ever 0, and LongestSoundMs and
// MakeHeader divide by them.
void GetDefaultFormat(WAVEFORMATEX& out, int tag) {
    out = WAVEFORMATEX{};
    out.wFormatTag = static_cast<std::uint16_t>(tag);
    out.nChannels = 1;
    out.nSamplesPerSec = 8000;
    out.cbSize = 0;
    if (tag == WAVE_FORMAT_PCM) {
        out.wBitsPerSample = 16;
        out.nAvgBytesPerSec = 16000;
        out.nBlockAlign = 2;
    } else {
        out.wBitsPerSample = 8;
        out.nAvgBytesPerSec = 8000;
        out.nBlockAlign = 1;
    }
}

std::string GetFormatExtension(int tag) {
    switch (tag) {
        case WAVE_FORMAT_PCM: return "wav";
        case WAVE_FORMAT_ALAW: return "alw";
        case WAVE_FORMAT_MULAW: return "ulw";
        default: return {};
    }
}

// These are the values GetDefaultFormat gives PCM; the two must change together, or ReadWaveFormat
// would refuse the PCM files WriteWaveFile makes. The tag itself is left to the caller.
bool IsSupportedPcmFormat(const WAVEFORMATEX& format) {
    return format.nChannels == 1 && format.nSamplesPerSec == 8000 && format.wBitsPerSample == 16 &&
           format.nAvgBytesPerSec == 16000 && format.nBlockAlign == 2;
}
