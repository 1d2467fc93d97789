/*
 * Builds wave files in memory, byte by byte, for tests to feed to readers or compare with written
 * files. Chunk and Riff work out the sizes and pass them to ChunkWithSize and RiffWithSize, which
 * store whatever size they are told, so a test can also make a file whose size fields are untrue.
 * Numbers are stored low byte first on any machine. StandardWaveFile bypasses the chunk builders
 * and spells out each field.
 */
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

// Returns the permission bits without the file type, so 0100644 gives 0644. A failed stat gives 0,
// the same as a file with no permissions.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

void AppendLe16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void AppendLe32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

namespace {
// Reads exactly four characters, so shorter names need their blanks, as in "fmt ".
void AppendId(Bytes& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id[i]));
}
}  // namespace

Bytes ChunkWithSize(const char* id, std::uint32_t declaredSize, const Bytes& data) {
    Bytes out;
    AppendId(out, id);
    AppendLe32(out, declaredSize);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes Chunk(const char* id, const Bytes& data, bool pad) {
    Bytes out = ChunkWithSize(id, static_cast<std::uint32_t>(data.size()), data);
    // The pad byte is not counted in the size field: 3 bytes of data store size 3 but take 12
    // bytes in all.
    if (pad && data.size() % 2 == 1) out.push_back(0);
    return out;
}

Bytes RiffWithSize(const char* form, std::uint32_t declaredSize, std::initializer_list<Bytes> chunks) {
    Bytes body;
    AppendId(body, form);
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    return ChunkWithSize("RIFF", declaredSize, body);
}

Bytes Riff(const char* form, std::initializer_list<Bytes> chunks) {
    // Starts with the 4 bytes of the form name; the 8 bytes of "RIFF" and the size itself do not
    // count.
    std::size_t size = 4;
    for (const Bytes& c : chunks) size += c.size();
    return RiffWithSize(form, static_cast<std::uint32_t>(size), chunks);
}

Bytes FormatRecord(const WAVEFORMATEX& f, std::size_t length) {
    Bytes out;
    AppendLe16(out, f.wFormatTag);
    AppendLe16(out, f.nChannels);
    AppendLe32(out, f.nSamplesPerSec);
    AppendLe32(out, f.nAvgBytesPerSec);
    AppendLe16(out, f.nBlockAlign);
    AppendLe16(out, f.wBitsPerSample);
    AppendLe16(out, f.cbSize);
    // The fields above make 18 bytes. A length of 16 cuts off cbSize, a longer one is filled with
    // zeros.
    out.resize(length, 0);
    return out;
}

WAVEFORMATEX Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t avg,
                    std::uint16_t align, std::uint16_t bits) {
    WAVEFORMATEX f;
    f.wFormatTag = tag;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.nAvgBytesPerSec = avg;
    f.nBlockAlign = align;
    f.wBitsPerSample = bits;
    return f;
}

Bytes WaveFile(const WAVEFORMATEX& f, const Bytes& data) {
    return Riff("WAVE", {Chunk("fmt ", FormatRecord(f)), Chunk("data", data)});
}

// Written out field by field, independently of the writer under test.
Bytes StandardWaveFile(int tag, const Bytes& data) {
    const bool pcm = tag == 1;
    const std::uint32_t n = static_cast<std::uint32_t>(data.size());
    Bytes out;
    AppendId(out, "RIFF");
    // 50 is 4 for "WAVE", 26 for the format chunk, 12 for the fact chunk and 8 for the data
    // header. Unlike the data size below, this one includes the pad byte.
    AppendLe32(out, 50 + n + n % 2);
    AppendId(out, "WAVE");
    AppendId(out, "fmt ");
    AppendLe32(out, 18);
    AppendLe16(out, static_cast<std::uint16_t>(tag));
    AppendLe16(out, 1);
    AppendLe32(out, 8000);
    AppendLe32(out, pcm ? 16000 : 8000);
    AppendLe16(out, pcm ? 2 : 1);
    AppendLe16(out, pcm ? 16 : 8);
    AppendLe16(out, 0);
    AppendId(out, "fact");
    AppendLe32(out, 4);
    // The fact chunk counts samples, and a 16-bit one takes two bytes.
    AppendLe32(out, pcm ? n / 2 : n);
    AppendId(out, "data");
    AppendLe32(out, n);
    out.insert(out.end(), data.begin(), data.end());
    if (n % 2) out.push_back(0);
    return out;
}
