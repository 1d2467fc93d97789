#include "app/FileOutcome.h"

#include "core/SpeechLevelFiles.h"

double FileOutcome::DurationSeconds() const
{
    // The measured sound is always the telephone rate's.
    return level ? static_cast<double>(level->samples) / 8000.0 : 0.0;
}

std::string OutcomeText(const FileOutcome& outcome)
{
    std::string text = GetLevelErrorText(outcome.code);
    if (!outcome.detail.empty())
        text += " (" + outcome.detail + ")";
    for (const std::string& limit : outcome.broken)
        text += "; " + limit;
    return text;
}
