// Wave-to-wave conversion.
//
// The result is written into a new file beside its destination and renamed
// over it, so a failed write never replaces the target and never damages
// the source of an in-place conversion. The source's data chunk is read
// directly (no working copy of the whole source is made first) and passes
// through the codec's block loops in pieces that stay in the processor's
// cache (converted by helper threads for long sounds); the bytes written
// are those of the whole-block chain. A full copy
// of the source is made only where the target must become one: a source
// or target format that is not supported, or no memory to convert.

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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
// Long sounds are read and converted by up to this many helper threads,
// one for every so many pieces, while the calling thread writes.
constexpr std::size_t kMaxHelpers = 3;
constexpr std::size_t kPiecesPerHelper = 16;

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

// Reads piece `index` of the data into `buffer` and converts it there;
// sets `length` to the bytes of result. False when the data cannot be read.
bool ConvertPiece(int source, const waveio::DataChunk& chunk, std::uint64_t used, const Step& step,
                  std::size_t index, Block& buffer, std::size_t& length) {
    const std::uint64_t offset = static_cast<std::uint64_t>(index) * kPieceBytes;
    const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, used - offset));
    if (!posixio::ReadExactAt(source, buffer.data(), bytes, chunk.offset + offset)) return false;
    step.convert({buffer.data(), step.growth > 0 ? 2 * bytes : bytes});
    length = static_cast<std::size_t>(step.ResultSize(bytes));
    return true;
}

// Helper threads read and convert the pieces of a long sound into a ring
// of buffers while the calling thread writes them out in order, so that
// the file is written front to back by one thread and the first failure
// in file order decides the result, as in a single pass.
class PiecePipeline {
public:
    PiecePipeline(int source, const waveio::DataChunk& chunk, std::uint64_t used, const Step& step,
                  std::size_t pieces)
        : m_source(source), m_chunk(chunk), m_used(used), m_step(step), m_pieces(pieces) {}
    PiecePipeline(const PiecePipeline&) = delete;
    PiecePipeline& operator=(const PiecePipeline&) = delete;
    ~PiecePipeline() { stop(); }

    // Takes `first` and adds buffers and helpers up to `helpers`; false when
    // not even one helper could be started (the caller then goes alone).
    bool start(Block& first, std::size_t helpers) {
        m_slots.push_back(Slot{&first});
        m_ownBuffers.reserve(helpers + 1);  // the slots point into it
        for (std::size_t i = 0; i < helpers + 1; ++i) {
            auto& buffer = m_ownBuffers.emplace_back(Block::Allocate(first.size()));
            if (!buffer) break;
            m_slots.push_back(Slot{&*buffer});
        }
        if (m_slots.size() < 2) return false;
        for (std::size_t i = 0; i < helpers; ++i) {
            try {
                m_helpers.emplace_back([this] { help(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        return !m_helpers.empty();
    }

    // Writes every piece in order to `work`: CONV_OK, CONV_NO_MEMORY (data
    // unreadable) or CONV_FILE_IO.
    int writeAll(int work) {
        int code = CONV_OK;
        for (std::size_t i = 0; i < m_pieces && code == CONV_OK; ++i) {
            Slot& slot = m_slots[i % m_slots.size()];
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return slot.piece == i && slot.state != Slot::Empty; });
            }
            if (slot.state == Slot::Unreadable) {
                code = CONV_NO_MEMORY;
            } else {
                const iovec piece{slot.buffer->data(), slot.length};
                if (!posixio::WriteAll(work, {&piece, 1})) code = CONV_FILE_IO;
            }
            std::lock_guard lock(m_mutex);
            slot.state = Slot::Empty;
            m_written = i + 1;
            m_changed.notify_all();
        }
        stop();
        return code;
    }

private:
    struct Slot {
        Block* buffer = nullptr;
        enum State { Empty, Converted, Unreadable } state = Empty;
        std::size_t piece = SIZE_MAX;
        std::size_t length = 0;
    };

    void help() {
        for (;;) {
            std::size_t index = 0;
            Slot* slot = nullptr;
            {
                std::unique_lock lock(m_mutex);
                if (m_stopped || m_next >= m_pieces) return;
                index = m_next++;
                // The slot is free once the piece before it in the ring is written.
                m_changed.wait(lock, [&] { return m_stopped || index < m_written + m_slots.size(); });
                if (m_stopped) return;
                slot = &m_slots[index % m_slots.size()];
            }
            std::size_t length = 0;
            const bool readable = ConvertPiece(m_source, m_chunk, m_used, m_step, index, *slot->buffer, length);
            std::lock_guard lock(m_mutex);
            slot->piece = index;
            slot->length = length;
            slot->state = readable ? Slot::Converted : Slot::Unreadable;
            m_changed.notify_all();
        }
    }

    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
            m_changed.notify_all();
        }
        for (auto& helper : m_helpers) helper.join();
        m_helpers.clear();
    }

    const int m_source;
    const waveio::DataChunk m_chunk;
    const std::uint64_t m_used;
    const Step m_step;
    const std::size_t m_pieces;
    std::vector<std::optional<Block>> m_ownBuffers;
    std::vector<Slot> m_slots;
    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_next = 0;
    std::size_t m_written = 0;
    bool m_stopped = false;
};

// Streams the data chunk through `step` into the work file: header, the
// converted pieces in order, pad byte. CONV_NO_MEMORY when the data cannot
// be read after all, CONV_FILE_IO when writing fails.
int WriteConverted(int source, const waveio::DataChunk& chunk, const Step& step, int T, Block& buffer,
                   int work) {
    // Linear PCM: a trailing odd byte is not a sample and is dropped.
    const std::uint64_t used = step.growth < 0 ? chunk.size & ~std::uint64_t{1} : chunk.size;
    const std::uint64_t resultSize = step.ResultSize(used);
    const std::size_t pieces = static_cast<std::size_t>((used + kPieceBytes - 1) / kPieceBytes);

    const auto header = waveio::MakeHeader(T, resultSize);
    const iovec headerPiece{const_cast<std::uint8_t*>(header.data()), header.size()};
    if (!posixio::WriteAll(work, {&headerPiece, 1})) return CONV_FILE_IO;

    const std::size_t helpers = std::min<std::size_t>(
        {kMaxHelpers, pieces / kPiecesPerHelper, std::max(2u, std::thread::hardware_concurrency()) - 1});
    PiecePipeline pipeline(source, chunk, used, step, pieces);
    int code = CONV_OK;
    if (helpers > 0 && pipeline.start(buffer, helpers)) {
        code = pipeline.writeAll(work);
    } else {
        for (std::size_t i = 0; i < pieces && code == CONV_OK; ++i) {
            std::size_t length = 0;
            if (!ConvertPiece(source, chunk, used, step, i, buffer, length)) {
                code = CONV_NO_MEMORY;
            } else {
                const iovec piece{buffer.data(), length};
                if (!posixio::WriteAll(work, {&piece, 1})) code = CONV_FILE_IO;
            }
        }
    }
    if (code != CONV_OK) return code;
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
