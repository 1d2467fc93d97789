// Feeds arbitrary bytes to the wave and raw file readers through an
// in-memory file and checks what they may never do: hand out more than the
// file holds, accept a format they should refuse, or fill the output
// record on failure. The sanitizers catch reads past the end and the like.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/SoundFiles.h"

namespace {

int MemoryFile() {
    static const int fd = memfd_create("pel-fuzz.wav", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    return fd;
}

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = MemoryFile();
    Require(ftruncate(fd, 0) == 0);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        Require(n > 0);
        done += static_cast<std::size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    WAVEFORMATEX format;
    format.nChannels = 99;
    const int tag = ReadWaveFormat(path, &format);
    Require(tag == 0 || tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_ALAW || tag == WAVE_FORMAT_MULAW);
    Require(tag == 0 ? format == WAVEFORMATEX{} : format.wFormatTag == tag);
    if (tag == WAVE_FORMAT_PCM) Require(IsSupportedPcmFormat(format));
    Require(ReadWaveFormat(path) == tag);

    if (const auto block = ReadWaveData(path)) {
        Require(!block->empty() && block->size() + 8 <= size);
    }
    const auto raw = ReadRawFile(path);
    Require(raw ? raw->size() == size : size == 0);

    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const int type = GetRawFileType(name);
    Require(type == WAVE_FORMAT_ALAW || type == WAVE_FORMAT_MULAW);
    return 0;
}
