/*
 * Copies a running recording out of the sound device into a wave file, piece by piece. Start lays
 * down the sound recorded over and its header, Write fetches new frames about once a second, and
 * Finish fetches the rest and compares the file's frame count with the device's. They share
 * m_written, the next frame to fetch, and m_frames, the count in the header, which WriteHeader
 * sets. Write and Finish do nothing until Start has succeeded.
 */
#include "record/RecordJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "core/SoundFiles.h"
#include "core/WaveIo.h"
#include "platform/mci/Mci.h"

namespace {

constexpr auto kInterval = std::chrono::seconds(1);

// Stores the low bytes of v, lowest first: 8000 (0x1F40) in four bytes becomes 40 1F 00 00.
void PutLe(std::uint8_t* p, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::uint64_t RecordJournal::BytesPerFrame() const
{
    // A PCM sample takes two bytes and a G.711 sample one, so a stereo A-law frame has 1 * 2 = 2
    // bytes.
    return (m_tag == WAVE_FORMAT_PCM ? 2u : 1u) * m_channels;
}

bool RecordJournal::Start(const std::string& alias, const std::string& source, const std::string& target,
                          int tag, std::uint64_t fromMs)
{
    // Cleared first, so that each early return below leaves the journal inactive.
    m_active = false;
    MciSoundFrames state;
    if (MciReadFrames(alias, 0, 0, state) != 0 || state.channels == 0 || state.framesPerSecond == 0) return false;
    // Linear sound is only ever the standard shape; G.711 may be any.
    if (tag == WAVE_FORMAT_PCM ? (state.channels != 1 || state.framesPerSecond != 8000)
                               : (tag != WAVE_FORMAT_ALAW && tag != WAVE_FORMAT_MULAW))
        return false;
    m_channels = state.channels;
    m_rate = state.framesPerSecond;
    // Without O_CREAT the file must exist already, and O_NOFOLLOW makes the open fail if the path
    // ends in a symbolic link.
    m_fd = posixio::UniqueFd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (!m_fd) return false;
    m_alias = alias;
    m_tag = tag;
    // The sound recorded over, as it is stored, copied in pieces (a long one
    // must not be held in memory twice); a new document has none.
    std::uint64_t size = 0;
    if (source != target && !source.empty()) {
        std::uint64_t fileSize = 0;
        posixio::UniqueFd in = posixio::OpenRegularForReading(source.c_str(), fileSize);
        const auto chunk = in ? waveio::FindDataPart(in.get(), fileSize) : std::nullopt;   // the part the window shows
        if (!chunk) return false;
        std::vector<std::uint8_t> piece;
        try {
            piece.resize(1 << 20);
        } catch (const std::bad_alloc&) {
            // Lack of memory costs only the journal: RecordIntoFile then lets the device save the
            // sound.
            return false;
        }
        for (std::uint64_t done = 0; done < chunk->size;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), chunk->size - done));
            if (!posixio::ReadExactAt(in.get(), piece.data(), n, chunk->offset + done) ||
                !posixio::WriteAllAt(m_fd.get(), piece.data(), n, waveio::kHeaderSize + done))
                return false;
            done += n;
        }
        size = chunk->size;
    }
    m_frames = 0;
    if (!WriteHeader(size / BytesPerFrame())) return false;
    // 1500 ms at 8000 frames per second is frame 12000, but in a sound of 10000 frames recording
    // starts at 10000. New frames overwrite the copied ones from there.
    m_from = std::min<std::uint64_t>(fromMs * m_rate / 1000, m_frames);
    m_written = m_from;
    m_last = std::chrono::steady_clock::now();
    m_active = true;
    return true;
}

bool RecordJournal::WriteHeader(std::uint64_t frames)
{
    const std::uint64_t bytes = frames * BytesPerFrame();
    if (!waveio::FitsInWaveFile(bytes)) return false;
    // RIFF data of odd length needs a pad byte. With 8001 bytes it lies just behind them, and the
    // next frame written replaces it.
    if (bytes % 2 == 1) {
        const std::uint8_t pad = 0;
        if (!posixio::WriteAllAt(m_fd.get(), &pad, 1, waveio::kHeaderSize + bytes)) return false;
    }
    auto header = waveio::MakeHeader(m_tag, bytes);
    if (m_channels != 1 || m_rate != 8000) {
        // Another shape of G.711: its own format record and frame count in
        // the standard layout (format record at 20, "fact" count at 46).
        PutLe(header.data() + 22, m_channels, 2);
        // Only G.711 gets here, as Start refuses PCM other than mono at 8000. With one byte per
        // sample, bytes per second are rate times channels.
        PutLe(header.data() + 24, m_rate, 4);
        PutLe(header.data() + 28, m_rate * m_channels, 4);
        PutLe(header.data() + 32, m_channels, 2);
        PutLe(header.data() + 46, static_cast<std::uint32_t>(frames), 4);
    }
    if (!posixio::WriteAllAt(m_fd.get(), header.data(), header.size(), 0)) return false;
    m_frames = frames;
    return true;
}

void RecordJournal::Write(bool now)
{
    if (!m_active || !m_fd) return;
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - m_last < kInterval) return;
    // Set before the attempt, so a failing write also waits out the interval.
    m_last = time;
    MciSoundFrames state;
    if (MciReadFrames(m_alias, 0, 0, state) != 0 || !state.recording || state.recordingAt <= m_written) return;
    WriteUpTo(state.recordingAt);   // a failure is tried again later
}

// The device's frames [m_written, end), as it stores them, and the header
// that counts them.
bool RecordJournal::WriteUpTo(std::uint64_t end)
{
    constexpr std::uint64_t kPieceFrames = 1 << 16;
    while (m_written < end) {
        MciSoundFrames frames;
        if (MciReadStoredFrames(m_alias, m_written, std::min(end, m_written + kPieceFrames), frames) != 0 ||
            frames.stored.empty())
            return false;
        const std::uint64_t at = waveio::kHeaderSize + m_written * BytesPerFrame();
        if (!posixio::WriteAllAt(m_fd.get(), frames.stored.data(), frames.stored.size(), at)) return false;
        const std::uint64_t next = m_written + frames.stored.size() / BytesPerFrame();
        // Recording inside the old sound leaves the header alone: from frame 4000 of 10000, it
        // changes only once next passes 10000.
        if (next > m_frames && !WriteHeader(next)) return false;
        m_written = next;
    }
    return true;
}

bool RecordJournal::Finish()
{
    if (!m_active || !m_fd) return false;
    MciSoundFrames state;
    // The order matters: the rest is fetched only after the device has stopped, and the flush
    // comes last.
    const bool whole = MciReadFrames(m_alias, 0, 0, state) == 0 && !state.recording && WriteUpTo(state.recordedTo) &&
                       state.totalFrames == m_frames && ::fsync(m_fd.get()) == 0;
    // m_active stays set, so OnSoundRecord can still ask for FramesKept when the device's own save
    // fails.
    m_fd.close();
    return whole;
}
