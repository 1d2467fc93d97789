#pragma once
// A recording written into its target file while it is captured, so that a
// crash or a kill loses at most about the last second of it: the file is at
// every moment a complete wave file of the sound as far as it was written
// (the data first, then the header that counts it), in the coding and shape
// of the device's sound.

#include <chrono>
#include <cstdint>
#include <string>

#include "core/PosixIo.h"

class RecordJournal {
public:
    // Begins `target` (an existing private file) with the sound of `source`
    // in the coding `tag`, for the device `alias` recording over it from
    // `fromMs`. False (and inactive) when the file cannot be written.
    bool Start(const std::string& alias, const std::string& source, const std::string& target, int tag,
               std::uint64_t fromMs);
    // Writes what was captured since the last write, at most once per
    // second unless `now`. A write that fails (a full disk) leaves the file
    // as complete as it was; a later one tries again.
    void Write(bool now = false);
    // Once the recording stopped: writes the rest of it and flushes the file
    // to the disk, which then holds the device's whole sound as its "save"
    // would write it. False when it does not (the file is still complete as
    // far as it was written); the journal is closed either way.
    bool Finish();

    bool Active() const { return m_active; }
    // Frames of recorded sound the file holds beyond where the recording began.
    std::uint64_t FramesKept() const { return m_written - m_from; }

private:
    bool WriteHeader(std::uint64_t frames);
    bool WriteUpTo(std::uint64_t end);
    std::uint64_t BytesPerFrame() const;

    std::string m_alias;
    posixio::UniqueFd m_fd;
    int m_tag = 0;
    unsigned m_channels = 1;
    std::uint32_t m_rate = 8000;
    bool m_active = false;
    std::uint64_t m_from = 0;      // first recorded frame
    std::uint64_t m_written = 0;   // frames up to here are in the file
    std::uint64_t m_frames = 0;    // frames the header counts
    std::chrono::steady_clock::time_point m_last{};
};
