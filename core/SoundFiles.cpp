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

constexpr const char* kEmptyFile = "the file is empty";
constexpr const char* kNotWave = "not a RIFF \"WAVE\" file";
constexpr const char* kNoMemory = "not enough memory";
constexpr const char* kFormatTooShort = "the \"fmt \" chunk is too short";
constexpr const char* kFormatPastEnd = "the \"fmt \" chunk runs past the end of the file";
constexpr const char* kFormatRefused = "its sound format is not accepted";
constexpr const char* kDataEmpty = "the \"data\" chunk is empty";
constexpr const char* kDataPastEnd = "the \"data\" chunk runs past the end of the file";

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

// Where a chunk's header says its data lies. The size is the file's own claim, so WithinFile must
// confirm it before the data is read.
struct ChunkPlace {
    std::uint64_t offset = 0;  // first data byte
    std::uint32_t size = 0;
};

// The top byte is made unsigned before its shift, because 0x80 or more shifted by 24 does not fit
// an int. Bytes 24 08 00 00 (hex) give 0x824 = 2084.
std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Compares the four letters without the closing zero; the array type refuses at compile time a
// literal that is not four characters long.
bool IsId(const std::uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

// The next chunk after one at `offset` with `size` data bytes (pad included).
std::uint64_t NextChunk(std::uint64_t offset, std::uint32_t size) {
    // The 8 bytes are the chunk's id and size. A chunk at 12 with 5 data bytes is followed by one
    // at 12 + 8 + 5 + 1 = 26. The result is at least 8 beyond `offset`, which is what makes the
    // search loops end.
    return offset + 8 + size + (size & 1u);
}

// The first sub-chunk `id` of the first RIFF "WAVE" form in the file. The
// form's own size only bounds the search; a size past the end of the file
// (as streaming writers leave it) is cut to the file.
// `problem`, when given, learns why there is none.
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
        if (IsId(header, "RIFF")) {
            if (pos + 12 > fileSize) {
                SetProblem(problem, kNotWave);
                return std::nullopt;
            }
            // The form type goes behind the 8 bytes already read, so the size in `header + 4`
            // survives for the form's end below.
            if (!reader.Read(header + 8, 4, pos + 8)) {
                if (problem) *problem = ReadProblem();
                return std::nullopt;
            }
            if (IsId(header + 8, "WAVE")) break;
        }
        // Other chunks, and RIFF forms of another type, are stepped over whole; their sub-chunks
        // are not searched.
        pos = NextChunk(pos, size);
    }
    // This must be worked out before the loop reuses `header`. A form at 0 with size 50 ends at
    // 58, or at the end of a shorter file.
    const std::uint64_t formEnd = std::min(pos + 8 + Le32(header + 4), fileSize);
    // Sub-chunks start after "RIFF", the size and "WAVE", 12 bytes in. Only a sub-chunk's header
    // has to lie inside the form; its data may still run past the end, which the callers check.
    for (std::uint64_t sub = pos + 12; sub + 8 <= formEnd;) {
        if (!reader.Read(header, 8, sub)) {
            if (problem) *problem = ReadProblem();
            return std::nullopt;
        }
        const std::uint32_t size = Le32(header + 4);
        if (IsId(header, id)) return ChunkPlace{sub + 8, size};
        sub = NextChunk(sub, size);
    }
    if (problem) *problem = std::string("no \"") + id + "\" chunk";
    return std::nullopt;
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

// `n` must have passed FitsInWaveFile, since the sizes are cut to 32 bits here. The pad byte
// counts in the RIFF size but not in the data size: 5 A-law bytes give 50 + 5 + 1 = 56 for the
// form, and 5 for both the sample count and the data chunk.
std::array<std::uint8_t, kHeaderSize> MakeHeader(int tag, std::uint64_t n) noexcept {
    WAVEFORMATEX format;
    GetDefaultFormat(format, tag);
    const std::uint32_t pad = n & 1u;
    std::array<std::uint8_t, kHeaderSize> h{};
    std::memcpy(h.data(), "RIFF", 4);
    PutLe32(h.data() + 4, static_cast<std::uint32_t>(kHeaderSize - 8 + n + pad));
    std::memcpy(h.data() + 8, "WAVE", 4);
    std::memcpy(h.data() + 12, "fmt ", 4);
    PutLe32(h.data() + 16, WAVEFORMATEX_SIZE);
    StoreFormat(h.data() + 20, format);
    std::memcpy(h.data() + 38, "fact", 4);
    PutLe32(h.data() + 42, 4);
    // Sample count in 64 bits: n * 8 overflows 32 bits from 512 MiB on.
    PutLe32(h.data() + 46, static_cast<std::uint32_t>(n * 8 / format.wBitsPerSample));
    std::memcpy(h.data() + 50, "data", 4);
    PutLe32(h.data() + 54, static_cast<std::uint32_t>(n));
    return h;
}

int WriteWave(int fd, int tag, std::span<const std::uint8_t> data) noexcept {
    const std::uint64_t n = data.size();
    if (!FitsInWaveFile(n)) return 0;
    const std::uint32_t pad = n & 1u;
    const auto h = MakeHeader(tag, n);
    static const std::uint8_t zero = 0;
    // Header, data and pad go out as one gathered write. For an even size the last piece has
    // length 0. The casts are there because iovec has no const pointer; writing does not change
    // the bytes.
    const iovec pieces[] = {
        {const_cast<std::uint8_t*>(h.data()), h.size()},
        {const_cast<std::uint8_t*>(data.data()), data.size()},
        {const_cast<std::uint8_t*>(&zero), pad},
    };
    return posixio::WriteAll(fd, pieces) ? tag : 0;
}

std::optional<DataChunk> FindData(int fd, std::uint64_t fileSize, std::string* problem) {
    const auto chunk = FindWaveChunk(fd, fileSize, "data", problem);
    if (!chunk) return std::nullopt;
    // Unlike the form's size, a data size past the end of the file is not cut to fit but refused.
    if (chunk->size == 0 || !WithinFile(*chunk, fileSize)) {
        SetProblem(problem, chunk->size == 0 ? kDataEmpty : kDataPastEnd);
        return std::nullopt;
    }
    return DataChunk{chunk->offset, chunk->size};
}

}  // namespace waveio

int ReadWaveFormat(const std::string& path, WAVEFORMATEX* out, FileFailure* why) {
    if (out) *out = WAVEFORMATEX{};
    std::uint64_t fileSize = 0;
    UniqueFd fd = posixio::OpenRegularForReading(path.c_str(), fileSize);
    if (!fd) {
        NoteReadFailure(why, path, errno);
        return 0;
    }
    std::string problem;
    const auto chunk = FindWaveChunk(fd.get(), fileSize, "fmt ", why ? &problem : nullptr);
    if (!chunk || chunk->size < kMinFormatChunk || !WithinFile(*chunk, fileSize)) {
        // When no chunk was found, FindWaveChunk has already given the reason. A tiny chunk that
        // also runs past the end is reported as too short.
        if (chunk) SetProblem(&problem, chunk->size < kMinFormatChunk ? kFormatTooShort : kFormatPastEnd);
        NoteReadFailure(why, path, 0, problem);
        return 0;
    }

    // The fields beyond a short chunk stay 0.
    std::uint8_t record[WAVEFORMATEX_SIZE] = {};
    // Of a longer record, only the first 18 bytes are read.
    const std::size_t length = std::min<std::size_t>(chunk->size, WAVEFORMATEX_SIZE);
    if (!ReadAt(fd.get(), record, length, chunk->offset)) {
        NoteReadFailure(why, path, errno);
        return 0;
    }
    const WAVEFORMATEX format = ParseFormat(record);

    // The G.711 tags are accepted whatever the other fields say, so `nChannels` may even be 0 in
    // the result. PCM must match in full: a 14-byte record leaves `wBitsPerSample` at 0 and is
    // therefore refused.
    const bool accepted = format.wFormatTag == WAVE_FORMAT_ALAW || format.wFormatTag == WAVE_FORMAT_MULAW ||
                          (format.wFormatTag == WAVE_FORMAT_PCM && IsSupportedPcmFormat(format));
    if (!accepted) {
        NoteReadFailure(why, path, 0, kFormatRefused);
        return 0;
    }
    if (out) *out = format;
    return format.wFormatTag;
}

// The "fmt " chunk is not looked at here; a caller that needs to know what the bytes mean asks
// ReadWaveFormat.
std::optional<Block> ReadWaveData(const std::string& path, FileFailure* why) {
    std::uint64_t fileSize = 0;
    UniqueFd fd = posixio::OpenRegularForReading(path.c_str(), fileSize);
    if (!fd) {
        NoteReadFailure(why, path, errno);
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

int WriteWaveFile(const std::string& path, int tag, const Block& block, FileFailure* why) {
    // This comes before the open because O_TRUNC would already have emptied an existing file.
    if (!waveio::FitsInWaveFile(block.size())) {
        NoteWriteFailure(why, path, 0, kSoundTooLong);
        return 0;
    }
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
    if (!fd) {
        NoteWriteFailure(why, path, errno);
        return 0;
    }
    const int written = waveio::WriteWave(fd.get(), tag, block.bytes());
    if (written == 0) NoteWriteFailure(why, path, errno);
    // Closed by hand and not left to the destructor, since close can report a late write failure;
    // the result is then 0 although the writes went through.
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
        NoteReadFailure(why, path, errno);
        return std::nullopt;
    }
    if (fileSize == 0) {
        NoteReadFailure(why, path, 0, kEmptyFile);
        return std::nullopt;
    }
    // Where size_t has 32 bits, the cast would cut a larger file size and load just part of the
    // file.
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
