// Wave-to-wave conversion.
//
// The result is written into a ReplacementFile that takes the target's
// place only when complete, so a failed write never replaces the target and
// never damages the source of an in-place conversion. The source's data chunk is read
// directly (no working copy of the whole source is made first) and passes
// through the codec's block loops in pieces that stay in the processor's
// cache, shared by a few threads for long sounds; the bytes written are
// those of the whole-block chain. A full copy of the source is made only
// where the target must become one: a source or target format that is not
// supported, or no memory to convert. The result's permissions and owner
// are a copy's (see ResultAccess), unless it is a private working copy.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/ConversionGuard.h"
#include "core/Conversions.h"
#include "core/FileServices.h"
#include "core/G711Spans.h"
#include "core/PosixIo.h"
#include "core/ReplacementFile.h"
#include "core/ResultAccess.h"
#include "core/SoundFiles.h"
#include "core/WaveIo.h"

namespace {

// Source bytes per piece (even, so that no sample is split). Measured: 1 MiB
// pieces halve the system calls of 128 KiB ones and still stay in the
// processor's second-level cache with what they become.
constexpr std::size_t kPieceBytes = 1024 * 1024;
// Long sounds are shared with up to this many helper threads, one for
// every so many pieces.
constexpr std::size_t kMaxHelpers = 2;
constexpr std::size_t kPiecesPerHelper = 16;


bool IsKnownTag(int tag) {
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_ALAW || tag == WAVE_FORMAT_MULAW;
}

// Gives the work file its blocks at once, so that the pieces are written
// into allocated space instead of each write reserving its own (a third of
// the time of writing a long result). Only a hint: where the file system
// cannot, the writes allocate as they go and report a full disk themselves.
void Reserve(int fd, std::uint64_t length) {
    if (::fallocate(fd, 0, 0, static_cast<off_t>(length)) != 0) {
        // not supported here, or no room: the writes will tell
    }
}

// One step of the conversion table: how a piece of source bytes becomes
// result bytes, and how long the result of `n` source bytes is.
struct Step {
    void (*convert)(std::span<const std::uint8_t>, std::uint8_t*) noexcept = nullptr;
    int growth = 0;  // -1 halves (linear to G.711), 1 doubles, 0 keeps the length

    std::uint64_t ResultSize(std::uint64_t n) const { return growth < 0 ? n / 2 : growth > 0 ? 2 * n : n; }
};

Step StepFor(int S, int T) {
    using Convert = void (*)(std::span<const std::uint8_t>, std::uint8_t*) noexcept;
    const bool toALaw = T == WAVE_FORMAT_ALAW, fromALaw = S == WAVE_FORMAT_ALAW;
    if (S == WAVE_FORMAT_PCM) return {toALaw ? Convert{g711span::LinearToALaw} : Convert{g711span::LinearToMuLaw}, -1};
    if (T == WAVE_FORMAT_PCM) return {fromALaw ? Convert{g711span::ALawToLinear} : Convert{g711span::MuLawToLinear}, 1};
    return {fromALaw ? Convert{g711span::ALawToMuLaw} : Convert{g711span::MuLawToALaw}, 0};
}

// The first failure in file order, as a sequential pass would meet it.
class FirstFailure {
public:
    void note(std::size_t piece, int code, int error) {
        std::lock_guard lock(m_mutex);
        if (piece < m_piece) {
            m_piece = piece;
            m_code = code;
            m_error = error;
        }
        m_any.store(true, std::memory_order_relaxed);
    }
    bool any() const { return m_any.load(std::memory_order_relaxed); }
    int code() const { return m_code; }
    int error() const { return m_error; }

private:
    std::mutex m_mutex;
    std::size_t m_piece = SIZE_MAX;
    int m_code = CONV_OK;
    int m_error = 0;
    std::atomic<bool> m_any{false};
};

// Streams the data chunk through `step` into the work file: every piece is
// read, converted and written at its own place, so that a few threads can
// share the work of a long sound (each with its own piece buffer). The call
// still returns only when everything is written. CONV_NO_MEMORY when the
// data cannot be read after all, CONV_FILE_IO when writing fails.
int WriteConverted(int source, const waveio::DataChunk& chunk, const Step& step, int T, Block& firstBuffer,
                   int work, int& error) {
    // Linear PCM: a trailing odd byte is not a sample and is dropped.
    const std::uint64_t used = step.growth < 0 ? chunk.size & ~std::uint64_t{1} : chunk.size;
    const std::uint64_t resultSize = step.ResultSize(used);
    const std::size_t pieces = static_cast<std::size_t>((used + kPieceBytes - 1) / kPieceBytes);
    const std::uint64_t headerSize = waveio::HeaderSizeFor(resultSize);
    Reserve(work, headerSize + resultSize + resultSize % 2);

    std::atomic<std::size_t> next{0};
    FirstFailure failure;
    auto convertPieces = [&](Block& buffer) {
        for (std::size_t i; (i = next.fetch_add(1)) < pieces && !failure.any();) {
            const std::uint64_t offset = static_cast<std::uint64_t>(i) * kPieceBytes;
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, used - offset));
            errno = 0;
            if (!posixio::ReadExactAt(source, buffer.data(), length, chunk.offset + offset)) {
                failure.note(i, CONV_NO_MEMORY, errno);
                return;
            }
            step.convert({buffer.data(), length}, buffer.data());
            const auto resultLength = static_cast<std::size_t>(step.ResultSize(length));
            if (!posixio::WriteAllAt(work, buffer.data(), resultLength, headerSize + step.ResultSize(offset))) {
                failure.note(i, CONV_FILE_IO, errno);
                return;
            }
        }
    };

    std::vector<std::optional<Block>> helperBuffers;
    std::vector<std::thread> helpers;
    if (pieces >= kPiecesPerHelper) {
        const std::size_t wanted = std::min<std::size_t>(
            {kMaxHelpers, pieces / kPiecesPerHelper, std::max(1u, std::thread::hardware_concurrency()) - 1});
        helperBuffers.reserve(wanted);
        for (std::size_t h = 0; h < wanted; ++h) {
            auto& buffer = helperBuffers.emplace_back(Block::Allocate(firstBuffer.size()));
            if (!buffer) break;
            try {
                helpers.emplace_back(convertPieces, std::ref(*buffer));
            } catch (const std::system_error&) {
                break;  // no more threads to be had: fewer helpers
            }
        }
    }
    convertPieces(firstBuffer);
    for (auto& helper : helpers) helper.join();
    if (failure.any()) {
        error = failure.error();
        return failure.code();
    }

    const auto header = waveio::MakeWaveHeader(T, resultSize);
    const std::uint8_t pad = 0;
    if (!posixio::WriteAllAt(work, header.data(), header.size(), 0) ||
        (resultSize % 2 == 1 && !posixio::WriteAllAt(work, &pad, 1, headerSize + resultSize))) {
        error = errno;
        return CONV_FILE_IO;
    }
    return CONV_OK;
}

}  // namespace

namespace {

int Convert(const std::string& source, const WAVEFORMATEX& targetFormat, const std::string& target,
            ResultAccess access, FileFailure* why) {
    const int T = targetFormat.wFormatTag;
    if (source.empty()) return CONV_NO_SOURCE;
    if (!files::Exists(source)) return CONV_SOURCE_MISSING;
    // Why the source's format was refused counts only when that is the outcome.
    FileFailure formatWhy;
    const int S = ReadWaveFormat(source, nullptr, why ? &formatWhy : nullptr);
    if (S == T) return CONV_SAME_FORMAT;
    const bool inPlace = target.empty();

    // With a target the source is copied first, and a source that cannot be
    // read as a file fails that copy; in place its data is unreadable.
    std::uint64_t sourceSize = 0;
    posixio::UniqueFd in = posixio::OpenRegularForReading(source.c_str(), sourceSize);
    struct stat sourceInfo {};
    if (!in || ::fstat(in.get(), &sourceInfo) != 0) {
        NoteOpenFailure(why, source, errno);
        return inPlace ? CONV_NO_MEMORY : CONV_FILE_IO;
    }
    std::string problem;
    const auto chunk = waveio::FindData(in.get(), sourceSize, why ? &problem : nullptr);
    if (!chunk) {
        NoteReadFailure(why, source, 0, problem);
        return CONV_NO_MEMORY;
    }

    const std::string destination = inPlace ? files::ResolvedPath(source) : target;
    const std::string& named = inPlace ? source : target;   // as the user named it, for messages
    // A target that may not be replaced fails whatever the conversion gives.
    if (!inPlace) {
        if (const int error = files::CheckWritable(destination); error != 0) {
            NoteWriteFailure(why, named, error);
            return CONV_FILE_IO;
        }
    }

    int code = CONV_OK;
    Step step;
    std::optional<Block> buffer;
    if (!IsKnownTag(S)) {
        code = CONV_BAD_SOURCE_FORMAT;
        if (why && why->empty()) *why = formatWhy;
    } else if (!IsKnownTag(T)) {
        code = CONV_BAD_TARGET_FORMAT;
    } else {
        step = StepFor(S, T);
        // A piece of source and what it becomes (twice as long from G.711).
        buffer = Block::Allocate(2 * kPieceBytes);
        if (!buffer) code = CONV_NO_MEMORY;
    }
    if (code != CONV_OK) {
        // A private result is a working copy that the caller drops on failure.
        if (inPlace || access == ResultAccess::Private) return code;
        // The target still becomes an unchanged copy of the source.
        const auto attributes = files::ResultAttributesFor(access, destination, static_cast<unsigned>(sourceInfo.st_mode & 0777));
        if (const int error = files::CopyOverwrite(source, destination, *attributes); error != 0) {
            NoteWriteFailure(why, named, error);
            return CONV_FILE_IO;
        }
        return code;
    }

    if (inPlace) {
        if (const int error = files::CheckWritable(destination); error != 0) {
            NoteWriteFailure(why, named, error);
            return CONV_FILE_IO;
        }
    }
    // Failures of the replacement file are the destination's.
    files::ReplacementFile work(destination);
    if (!work.IsOpen()) {
        NoteWriteFailure(why, named, work.Error());
        return CONV_FILE_IO;
    }
    const auto attributes = files::ResultAttributesFor(access, destination, static_cast<unsigned>(sourceInfo.st_mode & 0777));
    int error = 0;
    code = WriteConverted(in.get(), *chunk, step, T, *buffer, work.Fd(), error);
    if (code == CONV_NO_MEMORY)
        NoteReadFailure(why, source, error);
    else if (code != CONV_OK)
        NoteWriteFailure(why, named, error);
    if (code != CONV_OK) return code;
    if (const int failed = files::CommitResult(work, attributes); failed != 0) {
        NoteWriteFailure(why, named, failed);
        return CONV_FILE_IO;
    }
    return CONV_OK;
}

}  // namespace

int ConvertWaveFile(const std::string& source, const WAVEFORMATEX& targetFormat, const std::string& target,
                    ResultAccess access, FileFailure* why) {
    return GuardMemory([&] { return Convert(source, targetFormat, target, access, why); });
}
