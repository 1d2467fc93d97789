// Wave-to-wave conversion. The result is always written into a new file
// beside its destination and renamed over it, so a failed write never
// replaces the target and never damages the source of an in-place
// conversion. The source's data is read directly; a full copy of the
// source is made only where the target must become such a copy (a source
// or target format that is not supported, or no memory to convert).

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <span>

#include "core/Conversions.h"
#include "core/FileServices.h"
#include "core/G711.h"
#include "core/PosixIo.h"
#include "core/SoundFiles.h"
#include "core/WaveIo.h"

namespace {

constexpr const char* kWorkFilePrefix = ".Pel";

bool IsKnownTag(int tag) {
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_ALAW || tag == WAVE_FORMAT_MULAW;
}

// The file an in-place conversion replaces: links are followed so that the
// link stays and the file it names is converted.
std::string ResolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// A work file beside the destination, removed unless it was put in place.
class WorkFile {
public:
    explicit WorkFile(const std::string& destination)
        : m_fd(files::OpenUniqueFile(files::FolderOf(destination), kWorkFilePrefix, m_path)) {}
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    ~WorkFile() {
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }

    bool isOpen() const { return static_cast<bool>(m_fd); }
    int fd() const { return m_fd.get(); }
    // Closes the file and renames it over `destination`.
    bool commit(const std::string& destination) {
        if (!m_fd.close() || ::rename(m_path.c_str(), destination.c_str()) != 0) return false;
        m_path.clear();
        return true;
    }

private:
    std::string m_path;
    posixio::UniqueFd m_fd;
};

// Writes `result` as a wave file of tag `tag` onto `destination`, carrying
// over the source's permissions and (where allowed) its owner.
int WriteResult(const std::string& destination, int tag, std::span<const std::uint8_t> result,
                const struct stat& source) {
    WorkFile work(destination);
    if (!work.isOpen()) return CONV_FILE_IO;
    if (::fchown(work.fd(), source.st_uid, source.st_gid) != 0) {
        // Only root may give a file away; the file then stays ours.
    }
    if (::fchmod(work.fd(), source.st_mode & 0777) != 0) return CONV_FILE_IO;
    if (waveio::WriteWave(work.fd(), tag, result) == 0) return CONV_FILE_IO;
    return work.commit(destination) ? CONV_OK : CONV_FILE_IO;
}

struct Converted {
    int code = CONV_OK;                     // non-zero: nothing to write
    std::span<const std::uint8_t> bytes;    // what to write when code is 0
    std::optional<Block> derived;           // owner of bytes when not the source block
};

// The source block D, of format S, converted to tag T.
Converted Convert(Block& data, int S, int T) {
    Converted out;
    if (!IsKnownTag(S)) {
        out.code = CONV_BAD_SOURCE_FORMAT;
        return out;
    }
    if (!IsKnownTag(T)) {
        out.code = CONV_BAD_TARGET_FORMAT;
        return out;
    }
    if (S == WAVE_FORMAT_PCM) {
        // Packed in place: the codes are the first half of the block, which
        // is written as it is instead of being copied into a half-size block.
        T == WAVE_FORMAT_ALAW ? LinearToALawBlock(data) : LinearToMuLawBlock(data);
        out.bytes = data.bytes().first(data.size() / 2);
        return out;
    }
    if (T == WAVE_FORMAT_PCM) {
        if (!waveio::FitsInWaveFile(2 * static_cast<std::uint64_t>(data.size()))) {
            out.code = CONV_FILE_IO;  // the result could not be written as a wave file
            return out;
        }
        out.derived = DoubleBlock(data);
        if (!out.derived) {
            out.code = CONV_NO_MEMORY;
            return out;
        }
        data = Block();  // the source block is no longer needed
        S == WAVE_FORMAT_ALAW ? ALawToLinearBlock(*out.derived) : MuLawToLinearBlock(*out.derived);
        out.bytes = out.derived->bytes();
        return out;
    }
    S == WAVE_FORMAT_ALAW ? ALawToMuLawBlock(data) : MuLawToALawBlock(data);
    out.bytes = data.bytes();
    return out;
}

}  // namespace

int ConvertWaveFile(const std::string& source, const WAVEFORMATEX& targetFormat, const std::string& target) {
    const int T = targetFormat.wFormatTag;
    if (source.empty()) return CONV_NO_SOURCE;
    if (!files::Exists(source)) return CONV_SOURCE_MISSING;
    const int S = ReadWaveFormat(source);
    if (S == T) return CONV_SAME_FORMAT;

    const bool inPlace = target.empty();
    struct stat sourceInfo {};
    {
        // With a target the source is copied first, and a source that
        // cannot be read as a file fails that copy.
        std::uint64_t size = 0;
        posixio::UniqueFd readable = posixio::OpenRegularForReading(source.c_str(), size);
        if (!readable || ::fstat(readable.get(), &sourceInfo) != 0) {
            return inPlace ? CONV_NO_MEMORY : CONV_FILE_IO;  // in place: its data is unreadable
        }
    }

    std::optional<Block> data = ReadWaveData(source);
    if (!data) return CONV_NO_MEMORY;

    const std::string destination = inPlace ? ResolvedPath(source) : target;
    // With a target, a target that may not be replaced fails whatever the
    // conversion gives; nothing needs to be converted to know that.
    if (!inPlace && files::CheckWritable(destination) != 0) return CONV_FILE_IO;

    Converted result = Convert(*data, S, T);

    if (result.code != CONV_OK) {
        if (inPlace || result.code == CONV_FILE_IO) return result.code;
        // The target still becomes an unchanged copy of the source.
        data.reset();
        result.derived.reset();
        return files::CopyOverwrite(source, destination) == 0 ? result.code : CONV_FILE_IO;
    }
    if (inPlace && files::CheckWritable(destination) != 0) return CONV_FILE_IO;
    return WriteResult(destination, T, result.bytes, sourceInfo);
}
