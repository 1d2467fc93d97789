#pragma once
// The one line that tells how a run over many files goes, updated in
// place on a terminal: files done of all, failures, MB/s, time left.
// Nothing at all when standard error is not a terminal.

#include <chrono>
#include <cstdint>
#include <cstdio>

class ProgressLine {
public:
    // Shown only when `enabled` (standard error is a terminal).
    ProgressLine(std::FILE* err, bool enabled);

    // The figures now; `total` is known once every source was found. Drawn
    // at most ten times a second.
    void Update(std::uint64_t done, std::uint64_t total, bool totalKnown, std::uint64_t failed,
                std::uint64_t bytes);
    // Takes the line away, so that another line can be printed in its place.
    void Clear();

private:
    std::FILE* m_err;
    bool m_enabled;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_drawn;
};
