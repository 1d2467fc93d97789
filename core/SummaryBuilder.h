#pragma once
// Builds the summary of a long sound on a thread of its own, so that the
// caller's thread never waits for it. A new start cancels the build before
// it; the object's end cancels and waits for the running one.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/SoundSummary.h"

class SummaryBuilder {
public:
    // Called on the builder's thread with the summary (none when the file
    // could not be read); never called for a cancelled build.
    using Done = std::function<void(std::optional<SoundSummary>)>;

    SummaryBuilder() = default;
    ~SummaryBuilder();
    SummaryBuilder(const SummaryBuilder&) = delete;
    SummaryBuilder& operator=(const SummaryBuilder&) = delete;

    void Start(std::string path, Done done);
    void Cancel();

private:
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::thread m_thread;
};
