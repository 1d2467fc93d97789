// Import and export of raw G.711 files, empty wave files and temporary
// file names. These write their target directly: a target they began to
// write is left as far as it got.

#include "core/Conversions.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "core/ConversionGuard.h"
#include "core/FileServices.h"
#include "core/G711.h"
#include "core/PosixIo.h"
#include "core/SoundFiles.h"

namespace {
constexpr const char* kTempPrefix = "Pel";
}

int ImportRawFile(const std::string& source, int tag, const std::string& target) {
    if (tag == 0) return CONV_BAD_SOURCE_TYPE;
    return GuardMemory([&] {
        std::optional<Block> data = ReadRawFile(source);
        if (!data) return CONV_NO_MEMORY;
        ReverseBitsBlock(*data);
        return WriteWaveFile(target, tag, *data) != 0 ? CONV_OK : CONV_FILE_IO;
    });
}

int ExportRawFile(const std::string& source, const std::string& target) {
    return GuardMemory([&] {
        std::optional<Block> data = ReadWaveData(source);
        if (!data) return CONV_NO_MEMORY;
        ReverseBitsBlock(*data);
        posixio::UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
        if (!out) return CONV_WRITE_FAILED;
        const iovec piece{data->data(), data->size()};
        if (!posixio::WriteAll(out.get(), {&piece, 1}) || !out.close()) return CONV_WRITE_FAILED;
        return CONV_OK;
    });
}

int CreateEmptyWaveFile(const std::string& path, int tag) {
    if (tag == 0) return CONV_BAD_SOURCE_TYPE;
    return GuardMemory([&] {
        std::optional<Block> empty = Block::Allocate(0);
        if (!empty) return CONV_NO_MEMORY;
        return WriteWaveFile(path, tag, *empty) != 0 ? CONV_OK : CONV_FILE_IO;
    });
}

std::string MakeTempFileName() {
    try {
        std::string path;
        const int fd = files::OpenUniqueFile(files::TempFolder(), kTempPrefix, path);
        if (fd < 0) return {};
        ::close(fd);
        return path;
    } catch (const std::bad_alloc&) {
        return {};  // the name could not even be built; nothing was created
    }
}
