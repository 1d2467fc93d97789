#pragma once
// Fixtures shared by the MCI tests: wave files of any format, and a notice
// receiver that can be waited on.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/SoundFormat.h"
#include "platform/mci/Mci.h"
#include "tests/support/ScratchFiles.h"

using test_support::Bytes;
using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;
using Samples = std::vector<std::int16_t>;

// A wave file with its own format record: "fmt " (18 bytes) then "data".
void WriteWave(const std::string& path, std::uint16_t tag, std::uint32_t rate,
               std::uint16_t channels, const Bytes& data);
Bytes PcmBytes(const Samples& samples);
Samples PcmSamples(const Bytes& bytes);
// `count` samples of a ramp that differs at every sample (as 16-bit PCM).
Samples Ramp(std::size_t count, int start = 0);

struct WaveContent {
    int tag = 0;
    WAVEFORMATEX format;
    Bytes data;
};
WaveContent ReadWave(const std::string& path);

struct Notice {
    unsigned flags;
    unsigned deviceId;
    friend bool operator==(const Notice&, const Notice&) = default;
};

class NoticeLog final : public IMciNotifyReceiver {
public:
    void OnMciNotify(unsigned flags, unsigned deviceId) override;
    // The flags received so far, in order, and forgets them.
    std::vector<unsigned> Take();
    std::vector<Notice> All() const;
    // Waits until `count` notices in all have come, at most `bound`.
    bool WaitFor(std::size_t count, std::chrono::milliseconds bound);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Notice> m_all;
    std::size_t m_taken = 0;
};

// Sends a command and returns its reply; the code goes to `code`.
std::string Send(const std::string& command, unsigned long& code, IMciNotifyReceiver* r = nullptr);
