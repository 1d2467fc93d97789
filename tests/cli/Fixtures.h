#pragma once
// Small sound files built byte by byte, the files of a folder, and command
// lines as typed.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/PelorandCommandLineInfo.h"
#include "tests/support/ScratchFiles.h"

using test_support::Bytes;
using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

// A wave file in the layout the program writes: 18-byte standard "fmt ",
// "fact", "data" and a pad byte when the data length is odd.
Bytes StandardWave(int tag, const Bytes& data);
// A linear PCM wave as other tools write it: 16-byte "fmt ", no "fact".
Bytes PlainPcmWave(const Bytes& data, int channels = 1, int rate = 8000);
// `count` bytes of `value`.
Bytes Repeat(std::uint8_t value, std::size_t count);
Bytes ToBytes(const std::string& text);

// Every regular file below `folder`, by its path relative to it.
std::map<std::string, Bytes> ListFiles(const std::filesystem::path& folder);

// What the program makes of `args` typed after its name.
CPelorandCommandLineInfo ParseCommandLine(const std::vector<std::string>& args);
