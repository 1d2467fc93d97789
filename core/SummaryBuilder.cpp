/*
 * Runs BuildSoundSummary on a thread that shares a cancel flag with this object; the flag is
 * looked at once more before the summary is handed on.
 */
#include "core/SummaryBuilder.h"

#include <utility>

SummaryBuilder::~SummaryBuilder() { Cancel(); }

void SummaryBuilder::Start(std::string path, Done done)
{
    Cancel();
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([cancel = m_cancel, path = std::move(path), done = std::move(done)] {
        auto summary = BuildSoundSummary(path, cancel.get());
        if (!cancel->load()) done(std::move(summary));
    });
}

void SummaryBuilder::Cancel()
{
    // The flag is set before the join, which would otherwise wait for the whole build.
    if (m_cancel) m_cancel->store(true);
    if (m_thread.joinable()) m_thread.join();
    m_cancel.reset();
}
