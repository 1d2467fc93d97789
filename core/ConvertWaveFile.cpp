// Wave-to-wave conversion.
//
// The result is written into a new file beside its destination and renamed
// over it, so a failed write never replaces the target and never damages
// the source of an in-place conversion. The source's data chunk is read
// directly (no working copy of the whole source is made first) and passes
// through the codec's block loops in pieces that stay in the processor's
// cache; the bytes written are those of the whole-block chain. A full copy
// of the source is made only where the target must become one: a source
// or target format that is not supported, or no memory to convert.

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/Conversions.h"
#include "core/FileServices.h"
#include "core/G711Spans.h"
#include "core/PosixIo.h"
#include "core/SoundFiles.h"
#include "core/WaveIo.h"

namespace {

constexpr const char* kWorkFilePrefix = ".Pel";
// Source bytes per piece (even, so that no sample is split).
constexpr std::size_t kPieceBytes = 128 * 1024;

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

// One step of the conversion table: how a piece of source bytes becomes
// result bytes, and how long the result of `n` source bytes is.
struct Step {
    void (*convert)(std::span<std::uint8_t>) noexcept = nullptr;
    int growth = 0;  // -1 halves (linear to G.711), 1 doubles, 0 keeps the length

    std::uint64_t ResultSize(std::uint64_t n) const { return growth < 0 ? n / 2 : growth > 0 ? 2 * n : n; }
};

Step StepFor(int S, int T) {
    if (S == WAVE_FORMAT_PCM) return {T == WAVE_FORMAT_ALAW ? g711span::LinearToALaw : g711span::LinearToMuLaw, -1};
    if (T == WAVE_FORMAT_PCM) return {S == WAVE_FORMAT_ALAW ? g711span::ALawToLinear : g711span::MuLawToLinear, 1};
    return {S == WAVE_FORMAT_ALAW ? g711span::ALawToMuLaw : g711span::MuLawToALaw, 0};
}

// Streams the data chunk through `step` into `work`, after the header.
// CONV_NO_MEMORY when the data cannot be read after all, CONV_FILE_IO when
// writing fails.
int WriteConverted(int source, const waveio::DataChunk& chunk, const Step& step, int T, Block& buffer,
                   int work) {
    // Linear PCM: a trailing odd byte is not a sample and is dropped.
    const std::uint64_t used = step.growth < 0 ? chunk.size & ~std::uint64_t{1} : chunk.size;
    const std::uint64_t resultSize = step.ResultSize(used);
    const auto header = waveio::MakeHeader(T, resultSize);
    bool headerWritten = false;
    for (std::uint64_t done = 0; done < used;) {
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, used - done));
        if (!posixio::ReadExactAt(source, buffer.data(), length, chunk.offset + done)) return CONV_NO_MEMORY;
        const std::size_t span = step.growth > 0 ? 2 * length : length;
        step.convert({buffer.data(), span});
        const std::size_t resultLength = static_cast<std::size_t>(step.ResultSize(length));
        const iovec pieces[] = {
            {const_cast<std::uint8_t*>(header.data()), headerWritten ? 0 : header.size()},
            {buffer.data(), resultLength},
        };
        if (!posixio::WriteAll(work, pieces)) return CONV_FILE_IO;
        headerWritten = true;
        done += length;
    }
    if (resultSize % 2 == 1) {
        static const std::uint8_t zero = 0;
        const iovec pad{const_cast<std::uint8_t*>(&zero), 1};
        if (!posixio::WriteAll(work, {&pad, 1})) return CONV_FILE_IO;
    }
    return CONV_OK;
}

}  // namespace

int ConvertWaveFile(const std::string& source, const WAVEFORMATEX& targetFormat, const std::string& target) {
    const int T = targetFormat.wFormatTag;
    if (source.empty()) return CONV_NO_SOURCE;
    if (!files::Exists(source)) return CONV_SOURCE_MISSING;
    const int S = ReadWaveFormat(source);
    if (S == T) return CONV_SAME_FORMAT;
    const bool inPlace = target.empty();

    // With a target the source is copied first, and a source that cannot be
    // read as a file fails that copy; in place its data is unreadable.
    std::uint64_t sourceSize = 0;
    posixio::UniqueFd in = posixio::OpenRegularForReading(source.c_str(), sourceSize);
    struct stat sourceInfo {};
    if (!in || ::fstat(in.get(), &sourceInfo) != 0) return inPlace ? CONV_NO_MEMORY : CONV_FILE_IO;
    const auto chunk = waveio::FindData(in.get(), sourceSize);
    if (!chunk) return CONV_NO_MEMORY;

    const std::string destination = inPlace ? ResolvedPath(source) : target;
    // A target that may not be replaced fails whatever the conversion gives.
    if (!inPlace && files::CheckWritable(destination) != 0) return CONV_FILE_IO;

    int code = CONV_OK;
    Step step;
    std::optional<Block> buffer;
    if (!IsKnownTag(S)) {
        code = CONV_BAD_SOURCE_FORMAT;
    } else if (!IsKnownTag(T)) {
        code = CONV_BAD_TARGET_FORMAT;
    } else {
        step = StepFor(S, T);
        if (!waveio::FitsInWaveFile(step.ResultSize(chunk->size))) return CONV_FILE_IO;  // cannot be written
        // A piece of source and what it becomes (twice as long from G.711).
        buffer = Block::Allocate(2 * kPieceBytes);
        if (!buffer) code = CONV_NO_MEMORY;
    }
    if (code != CONV_OK) {
        if (inPlace) return code;
        // The target still becomes an unchanged copy of the source.
        return files::CopyOverwrite(source, destination) == 0 ? code : CONV_FILE_IO;
    }

    if (inPlace && files::CheckWritable(destination) != 0) return CONV_FILE_IO;
    WorkFile work(destination);
    if (!work.isOpen()) return CONV_FILE_IO;
    if (::fchown(work.fd(), sourceInfo.st_uid, sourceInfo.st_gid) != 0) {
        // Only root may give a file away; the result then stays ours.
    }
    if (::fchmod(work.fd(), sourceInfo.st_mode & 0777) != 0) return CONV_FILE_IO;
    code = WriteConverted(in.get(), *chunk, step, T, *buffer, work.fd());
    if (code != CONV_OK) return code;
    return work.commit(destination) ? CONV_OK : CONV_FILE_IO;
}
