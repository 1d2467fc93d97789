// Import and export of raw G.711 files, empty wave files and temporary
// file names.

#include "core/Conversions.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "core/ConversionGuard.h"
#include "core/FileServices.h"
#include "core/G711.h"
#include "core/PosixIo.h"
#include "core/ReplacementFile.h"
#include "core/SoundFiles.h"
#include "core/WaveIo.h"

namespace {

constexpr const char* kTempPrefix = "Pel";

// Writes `target` anew through `write(fd)`: `failed` when it may not be
// replaced or the writing fails, nothing changed then, and `why` tells why.
// A link stays and the file it names is replaced.
template <typename Write>
int ReplaceTarget(const std::string& target, int failed, FileFailure* why, Write&& write) {
    const std::string destination = files::ResolvedPath(target);
    if (const int error = files::CheckWritable(destination); error != 0) {
        NoteWriteFailure(why, target, error);
        return failed;
    }
    const auto attributes = files::AttributesForReplacing(destination);
    files::ReplacementFile out(destination);
    if (!out.IsOpen()) {
        NoteWriteFailure(why, target, out.Error());
        return failed;
    }
    if (!write(out.Fd())) {
        NoteWriteFailure(why, target, errno);
        return failed;
    }
    if (const int error = out.Commit(attributes, false); error != 0) {
        NoteWriteFailure(why, target, error);
        return failed;
    }
    return CONV_OK;
}

}  // namespace

int ImportRawFile(const std::string& source, int tag, const std::string& target, FileFailure* why) {
    if (tag == 0) return CONV_BAD_SOURCE_TYPE;
    return GuardMemory([&] {
        std::optional<Block> data = ReadRawFile(source, why);
        if (!data) return CONV_NO_MEMORY;
        ReverseBitsBlock(*data);
        return ReplaceTarget(target, CONV_FILE_IO, why,
                             [&](int fd) { return waveio::WriteWave(fd, tag, data->bytes()) != 0; });
    });
}

int ExportRawFile(const std::string& source, const std::string& target, FileFailure* why) {
    return GuardMemory([&] {
        std::optional<Block> data = ReadWaveData(source, why);
        if (!data) return CONV_NO_MEMORY;
        ReverseBitsBlock(*data);
        const iovec piece{data->data(), data->size()};
        return ReplaceTarget(target, CONV_WRITE_FAILED, why,
                             [&](int fd) { return posixio::WriteAll(fd, {&piece, 1}); });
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
