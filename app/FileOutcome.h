#pragma once
// What one file's road did, as a value: the batch run prints it, writes it
// into the report and counts it, so the roads themselves print nothing and
// can run on several threads at once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/SpeechLevel.h"

struct FileOutcome {
    std::string source;                  // as the user named it
    std::string target;                  // what was (or would have been) written; empty when nothing is
    int code = 0;                        // the road's result code
    bool skipped = false;                // --update found the target newer
    std::string detail;                  // what failed and where, when the road failed
    std::string notice;                  // of a road that succeeded (a sound lowered so that it does not clip)
    std::vector<std::string> warnings;   // things done as asked that the user may not expect

    // The source as read.
    std::string coding;                  // "pcm", "alaw", "ulaw", or the other reader's type name
    std::uint32_t rate = 0;
    int channels = 0;
    int bits = 0;                        // 0 where the reader does not say

    // The sound measured: the result when one was written, else the source.
    std::optional<double> durationSeconds;
    std::optional<SpeechLevel> level;
    std::optional<double> leadingSilenceMs;
    std::optional<double> trailingSilenceMs;
    std::optional<double> gainDb;        // what a normalization multiplied by
    std::optional<double> loweringDb;    // how far a sound was lowered so that it does not clip (<= 0)
    std::optional<std::uint64_t> nonFiniteReplaced;   // NaN and Inf samples made silence

    // The limits of a quality check that the source breaks, one text each.
    std::vector<std::string> broken;

    bool Failed() const { return code != 0; }
};

// The result code's text, then in parentheses why, as the error lines say it.
std::string OutcomeText(const FileOutcome& outcome);
