// Import and export of raw G.711 files, empty wave files and temporary
// file names.

#include "core/Conversions.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "core/ConversionGuard.h"
#include "core/FileServices.h"
#include "core/G711.h"
#include "core/G711Spans.h"
#include "core/PosixIo.h"
#include "core/ReplacementFile.h"
#include "core/SoundFiles.h"
#include "core/WaveIo.h"

namespace {

constexpr const char* kTempPrefix = "Pel";

// Source bytes per piece of import and export: both stream, whatever the
// file's length.
constexpr std::size_t kPieceBytes = 1024 * 1024;

// Writes `target` anew through `write(fd)`, which returns CONV_OK, `failed`
// when writing fails (errno set), or another code it has noted itself.
// Nothing is changed on failure, and `why` tells why. A link stays and the
// file it names is replaced.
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
    if (const int code = write(out.Fd()); code != CONV_OK) {
        if (code == failed) NoteWriteFailure(why, target, errno);
        return code;
    }
    if (const int error = out.Commit(attributes, false); error != 0) {
        NoteWriteFailure(why, target, error);
        return failed;
    }
    return CONV_OK;
}

// Copies `length` bytes of `in` at `from`, bit-reversed, to `out` at `to`,
// a piece at a time: CONV_OK, CONV_NO_MEMORY when reading `source` fails
// (noted), or `writeFailed` (errno set).
int CopyReversed(int in, std::uint64_t from, std::uint64_t length, int out, std::uint64_t to,
                 const std::string& source, int writeFailed, FileFailure* why) {
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(length, kPieceBytes)));
    for (std::uint64_t done = 0; done < length;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - done));
        errno = 0;
        if (!posixio::ReadExactAt(in, piece.data(), n, from + done)) {
            NoteReadFailure(why, source, errno);   // 0: the file shrank under the run
            return CONV_NO_MEMORY;
        }
        g711span::ReverseBits({piece.data(), n});
        if (!posixio::WriteAllAt(out, piece.data(), n, to + done)) return writeFailed;
        done += n;
    }
    return CONV_OK;
}

// The source opened for reading, or none with the failure noted.
posixio::UniqueFd OpenSource(const std::string& source, std::uint64_t& size, FileFailure* why) {
    posixio::UniqueFd in = posixio::OpenRegularForReading(source.c_str(), size);
    if (!in) NoteOpenFailure(why, source, errno);
    return in;
}

}  // namespace

int ImportRawFile(const std::string& source, int tag, const std::string& target, FileFailure* why) {
    if (tag == 0) return CONV_BAD_SOURCE_TYPE;
    return GuardMemory([&] {
        std::uint64_t size = 0;
        const posixio::UniqueFd in = OpenSource(source, size, why);
        if (!in) return CONV_NO_MEMORY;
        if (size == 0) {
            NoteReadFailure(why, source, 0, kFileIsEmpty);
            return CONV_NO_MEMORY;
        }
        return ReplaceTarget(target, CONV_FILE_IO, why, [&](int fd) {
            const auto header = waveio::MakeWaveHeader(tag, size);
            const std::uint8_t pad = 0;
            if (!posixio::WriteAllAt(fd, header.data(), header.size(), 0)) return CONV_FILE_IO;
            const int code = CopyReversed(in.get(), 0, size, fd, header.size(), source, CONV_FILE_IO, why);
            if (code != CONV_OK) return code;
            if (size % 2 == 1 && !posixio::WriteAllAt(fd, &pad, 1, header.size() + size)) return CONV_FILE_IO;
            return CONV_OK;
        });
    });
}

int ExportRawFile(const std::string& source, const std::string& target, FileFailure* why) {
    return GuardMemory([&] {
        std::uint64_t size = 0;
        const posixio::UniqueFd in = OpenSource(source, size, why);
        if (!in) return CONV_NO_MEMORY;
        std::string problem;
        const auto chunk = waveio::FindData(in.get(), size, why ? &problem : nullptr);
        if (!chunk) {
            NoteReadFailure(why, source, 0, problem);
            return CONV_NO_MEMORY;
        }
        return ReplaceTarget(target, CONV_WRITE_FAILED, why, [&](int fd) {
            return CopyReversed(in.get(), chunk->offset, chunk->size, fd, 0, source, CONV_WRITE_FAILED, why);
        });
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
