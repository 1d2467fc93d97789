/*
 * Builds wave files in memory from bytes, for tests that need exact control of the layout. The
 * small writers append to a byte vector, PutChunk frames a body, and Form wraps finished chunks in
 * the outer header, so chunks must be complete before Form measures them. Two further helpers read
 * a folder into a map and parse a command line.
 */
#include "Fixtures.h"

namespace {

// The low byte goes first, as RIFF requires: 8000, or 0x1F40, becomes 40 1F.
void Put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void Put32(Bytes& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The array size admits just four characters and the closing zero, so an id of another length does
// not compile.
void PutId(Bytes& out, const char (&id)[5])
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(id[i]));
}

void PutChunk(Bytes& out, const char (&id)[5], const Bytes& body)
{
    PutId(out, id);
    // The size leaves out the pad byte: a body of 3 bytes is recorded as 3 but takes up 4.
    Put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2)
        out.push_back(0);
}

Bytes Form(const Bytes& chunks)
{
    Bytes out;
    PutId(out, "RIFF");
    // Counts "WAVE" and the chunks, but not the 8 bytes of id and size before them.
    Put32(out, static_cast<std::uint32_t>(4 + chunks.size()));
    PutId(out, "WAVE");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

Bytes Format(int tag, int channels, int rate, int bits, bool withCbSize)
{
    // One frame in bytes: mono at 16 bits gives 2, and so 16000 bytes a second at 8000 Hz.
    const int blockAlign = channels * bits / 8;
    Bytes fmt;
    Put16(fmt, tag);
    Put16(fmt, channels);
    Put32(fmt, rate);
    Put32(fmt, rate * blockAlign);
    Put16(fmt, blockAlign);
    Put16(fmt, bits);
    if (withCbSize)
        Put16(fmt, 0);
    return fmt;
}

}  // namespace

Bytes StandardWave(int tag, const Bytes& data)
{
    const int bits = tag == 1 ? 16 : 8;
    Bytes fact;
    // Samples, not bytes: 4 data bytes at 16 bits are 2 samples.
    Put32(fact, static_cast<std::uint32_t>(data.size() * 8 / bits));
    Bytes chunks;
    PutChunk(chunks, "fmt ", Format(tag, 1, 8000, bits, true));
    PutChunk(chunks, "fact", fact);
    PutChunk(chunks, "data", data);
    return Form(chunks);
}

Bytes PlainPcmWave(const Bytes& data, int channels, int rate)
{
    Bytes chunks;
    PutChunk(chunks, "fmt ", Format(1, channels, rate, 16, false));
    PutChunk(chunks, "data", data);
    return Form(chunks);
}

Bytes Repeat(std::uint8_t value, std::size_t count)
{
    return Bytes(count, value);
}

Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::map<std::string, Bytes> ListFiles(const std::filesystem::path& folder)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).string()] = ReadBytes(entry.path());
    }
    return files;
}

CPelorandCommandLineInfo ParseCommandLine(const std::vector<std::string>& args)
{
    // The pointers borrow from args, which outlives the parsing.
    std::vector<const char*> argv{"pelorand"};
    for (const auto& arg : args)
        argv.push_back(arg.c_str());
    CPelorandCommandLineInfo info;
    info.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    return info;
}
