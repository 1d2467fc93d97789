/*
 * Builds wave files byte by byte, reads them back, and records MCI notices for the tests. Le and
 * Id append to one growing buffer, which WriteWave fills in file order and writes out at the end.
 * NoticeLog keeps its notices in a list behind one mutex: OnMciNotify appends and wakes WaitFor,
 * while a separate index remembers how far Take has read. Taking flags removes nothing from the
 * list, so All and WaitFor go on counting from the first notice.
 */
#include "MciTestSupport.h"

#include "core/SoundFiles.h"

namespace {

void Le(Bytes& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Id(Bytes& out, const char* id)
{
    // Byte by byte: GCC 12 warns (wrongly) about a range insert here.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id[i]));
}

}  // namespace

void WriteWave(const std::string& path, std::uint16_t tag, std::uint32_t rate,
               std::uint16_t channels, const Bytes& data)
{
    // Tag 1 is PCM and gets 16-bit samples; other tags are written as 8-bit. The byte rate, block
    // size and bit depth below all follow from this.
    const std::uint16_t sampleBytes = tag == 1 ? 2 : 1;
    Bytes f;
    Id(f, "RIFF");
    // The RIFF size covers what follows it: "WAVE" (4), the format chunk (8 + 18), the data header
    // (8) and the data padded to an even length. Three data bytes give 4 + 8 + 18 + 8 + 4 = 42.
    Le(f, 4 + 8 + 18 + 8 + static_cast<std::uint32_t>(data.size() + data.size() % 2), 4);
    Id(f, "WAVE");
    Id(f, "fmt ");
    Le(f, 18, 4);
    Le(f, tag, 2);
    Le(f, channels, 2);
    Le(f, rate, 4);
    Le(f, rate * channels * sampleBytes, 4);
    Le(f, channels * sampleBytes, 2);
    Le(f, 8 * sampleBytes, 2);
    Le(f, 0, 2);
    Id(f, "data");
    Le(f, static_cast<std::uint32_t>(data.size()), 4);
    f.insert(f.end(), data.begin(), data.end());
    // Chunks are padded to an even length. The pad byte counts in the RIFF size but not in the
    // data chunk's own size.
    if (data.size() % 2) f.push_back(0);
    WriteBytes(path, f);
}

Bytes PcmBytes(const Samples& samples)
{
    Bytes b;
    for (auto s : samples) Le(b, static_cast<std::uint16_t>(s), 2);
    return b;
}

Samples PcmSamples(const Bytes& bytes)
{
    Samples s;
    // An odd last byte has no partner and is dropped; empty input gives no samples.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        s.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return s;
}

Samples Ramp(std::size_t count, int start)
{
    Samples s(count);
    // Steps of 7 wrap below 30000 to stay within 16 bits: from start 0, sample 4285 is 29995 and
    // sample 4286 is 2.
    for (std::size_t i = 0; i < count; ++i)
        s[i] = static_cast<std::int16_t>((start + static_cast<int>(i) * 7) % 30000);
    return s;
}

WaveContent ReadWave(const std::string& path)
{
    WaveContent w;
    w.tag = ReadWaveFormat(path, &w.format);
    if (auto block = ReadWaveData(path)) w.data.assign(block->data(), block->data() + block->size());
    return w;
}

void NoticeLog::OnMciNotify(unsigned flags, unsigned deviceId)
{
    {
        // The inner block releases the mutex before the notify, so a woken waiter does not run
        // straight into a held lock.
        std::lock_guard lock(m_mutex);
        m_all.push_back({flags, deviceId});
    }
    m_arrived.notify_all();
}

std::vector<unsigned> NoticeLog::Take()
{
    std::lock_guard lock(m_mutex);
    std::vector<unsigned> flags;
    for (; m_taken < m_all.size(); ++m_taken) flags.push_back(m_all[m_taken].flags);
    return flags;
}

std::vector<Notice> NoticeLog::All() const
{
    std::lock_guard lock(m_mutex);
    return m_all;
}

bool NoticeLog::WaitFor(std::size_t count, std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_mutex);
    // The count includes notices already taken, so waiting for a second notice means passing 2
    // even after a Take.
    return m_arrived.wait_for(lock, bound, [&] { return m_all.size() >= count; });
}

std::string Send(const std::string& command, unsigned long& code, IMciNotifyReceiver* r)
{
    // A marker value, so a test can tell a reply left alone from one that was set to empty.
    std::string reply = "untouched";
    code = MciSendString(command, &reply, r);
    return reply;
}
