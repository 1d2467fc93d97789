#pragma once
// Small fixture files for the core tests: raw byte I/O and a RIFF builder for well-formed and hostile wave files.

#include <sys/stat.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/SoundFormat.h"
#include "tests/support/ScratchFiles.h"

using test_support::Bytes;
using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

mode_t ModeOf(const std::string& path);

void AppendLe16(Bytes& out, std::uint16_t v);
void AppendLe32(Bytes& out, std::uint32_t v);
// A chunk with the given id and data; `declaredSize` overrides the size
// field, and the pad byte is added for odd data unless `pad` is false.
Bytes Chunk(const char* id, const Bytes& data, bool pad = true);
Bytes ChunkWithSize(const char* id, std::uint32_t declaredSize, const Bytes& data);
// "RIFF" <size> <form> <chunks...>, size computed unless given.
Bytes Riff(const char* form, std::initializer_list<Bytes> chunks);
Bytes RiffWithSize(const char* form, std::uint32_t declaredSize, std::initializer_list<Bytes> chunks);
// The first `length` bytes of a format record.
Bytes FormatRecord(const WAVEFORMATEX& f, std::size_t length = kWaveFormatExSize);
WAVEFORMATEX Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t avg,
                    std::uint16_t align, std::uint16_t bits);
// A plain wave file: "fmt " (18 bytes) then "data".
Bytes WaveFile(const WAVEFORMATEX& f, const Bytes& data);
// The exact file the system writes for `tag` and `data`.
Bytes StandardWaveFile(int tag, const Bytes& data);
