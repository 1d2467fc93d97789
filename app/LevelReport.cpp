/*
 * Measures the named files one after another, printing a level line for each success and sending
 * warnings and failures to the error stream. A failing file does not end the loop, and the exit
 * code stays that of the first failure.
 */
#include "app/LevelReport.h"

#include "app/BatchRoads.h"
#include "core/Conversions.h"
#include "core/QuotedName.h"
#include "core/SpeechLevelFiles.h"

std::string FormatLevelLine(const std::string& name, const SpeechLevel& level)
{
    char active[64] = "no active speech";
    // activeLevel is read only when hasSpeech is set; otherwise the preset words stand.
    if (level.hasSpeech)
        std::snprintf(active, sizeof active, "active speech level %.1f dBov", level.activeLevel);
    char rest[160];
    // The activity is a fraction, so 0.9 prints as 90.0 %.
    std::snprintf(rest, sizeof rest, ", activity %.1f %%, long-term level %.1f dBov, peak %.1f dBov",
                  100 * level.activity, level.longTermLevel, level.peak);
    return QuotedName(name) + ": " + active + rest;
}

int RunLevelRoad(const std::vector<std::string>& files, const std::string& program, std::FILE* out,
                 std::FILE* err)
{
    if (files.empty()) {
        std::fprintf(err, "%s: --level: %s\n", program.c_str(), GetConvertErrorText(CONV_NO_SOURCE));
        return CONV_NO_SOURCE;
    }
    int exitCode = CONV_OK;
    for (const std::string& file : files) {
        const std::string name = QuotedName(file);
        FileOutcome warned;
        WarnOfSizeReadToEnd(file, warned);
        for (const std::string& warning : warned.warnings)
            std::fprintf(err, "%s: %s\n", program.c_str(), OneLine(warning).c_str());
        SpeechLevel level;
        FileFailure why;
        const int code = MeasureWaveFile(file, level, &why);
        if (code == CONV_OK) {
            // Takes the raw file name, since FormatLevelLine quotes it itself; `name` would be
            // quoted twice.
            std::fprintf(out, "%s\n", FormatLevelLine(file, level).c_str());
        } else {
            const std::string detail = why.empty() ? "" : " (" + why.Describe() + ")";
            std::fprintf(err, "%s: %s: %s%s\n", program.c_str(), name.c_str(), GetLevelErrorText(code), detail.c_str());
            if (exitCode == CONV_OK)
                exitCode = code;
        }
        // Flushed per file, so a finished line is out before the next measurement starts.
        std::fflush(out);
    }
    return exitCode;
}
