#include "app/FileOutcome.h"

#include "app/QualityCheck.h"
#include "core/SpeechLevelFiles.h"

std::string OutcomeText(const FileOutcome& outcome)
{
    // A check that fails has broken limits, not a failed road.
    std::string text = outcome.broken.empty() ? GetLevelErrorText(outcome.code) : kLimitsBroken;
    std::string why = outcome.detail;
    for (const std::string& limit : outcome.broken)
        why += (why.empty() ? "" : "; ") + limit;
    if (!why.empty())
        text += " (" + why + ")";
    return text;
}
