/*
 * Changes how an in-memory RIFF wave states its sizes, either by inserting a ds64 chunk to make it
 * RF64 or by overwriting the 32-bit fields. Both conversions locate the data chunk by walking the
 * chunk list, and both return a new vector with the audio bytes unchanged.
 */
#include "tests/support/WaveForms.h"

#include <cstring>
#include <stdexcept>
#include <string_view>

namespace test_support {
namespace {

void Put32(Bytes& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Append32(Bytes& bytes, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Append64(Bytes& bytes, std::uint64_t v)
{
    Append32(bytes, static_cast<std::uint32_t>(v));
    Append32(bytes, static_cast<std::uint32_t>(v >> 32));
}

std::uint32_t Get32(const Bytes& bytes, std::size_t at)
{
    // The top byte is widened to unsigned first, because a value of 0x80 or more shifted by 24
    // does not fit a signed int.
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t{bytes[at + 3]} << 24);
}

}  // namespace

std::size_t DataSizeFieldOffset(const Bytes& wave)
{
    for (std::size_t at = 12; at + 8 <= wave.size();) {
        if (std::memcmp(wave.data() + at, "data", 4) == 0) return at + 4;
        const std::uint32_t size = Get32(wave, at + 4);
        // Chunks are padded to an even length: a 5-byte chunk advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1u);
    }
    throw std::invalid_argument("no data chunk");
}

Bytes AsRf64(const Bytes& wave)
{
    const std::size_t field = DataSizeFieldOffset(wave);
    const std::uint32_t dataSize = Get32(wave, field);
    Bytes out;
    // 36 is the inserted ds64 chunk: an 8-byte header and 28 bytes of content.
    out.reserve(wave.size() + 36);
    for (const char c : std::string_view("RF64")) out.push_back(static_cast<std::uint8_t>(c));
    Append32(out, 0xFFFFFFFF);
    for (const char c : std::string_view("WAVEds64")) out.push_back(static_cast<std::uint8_t>(c));
    Append32(out, 28);
    Append64(out, wave.size() + 36 - 8);
    Append64(out, dataSize);
    Append64(out, 0);   // sample count: a reader need not use it
    Append32(out, 0);
    out.insert(out.end(), wave.begin() + 12, wave.end());
    // Everything after byte 12 moved back by 36, so a size field found at 40 now lies at 76.
    Put32(out, field + 36, 0xFFFFFFFF);
    return out;
}

Bytes WithSizeFields(const Bytes& wave, std::uint32_t dataField, std::uint32_t riffField)
{
    Bytes out = wave;
    Put32(out, DataSizeFieldOffset(wave), dataField);
    Put32(out, 4, riffField);
    return out;
}

}  // namespace test_support
