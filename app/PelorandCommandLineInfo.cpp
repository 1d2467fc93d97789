#include "app/PelorandCommandLineInfo.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "core/SilenceTrim.h"
#include "core/SpeechLevelFiles.h"
#include "core/TextCase.h"

namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

constexpr const char* kUnknownSwitch = "unknown switch";
constexpr const char* kNoFormatValue = "no format given (alaw, ulaw or pcm)";
constexpr const char* kUnknownFormatValue = "unknown format (alaw, ulaw or pcm)";
constexpr const char* kBadTrimMargin = "no margin in milliseconds (for example --trim=200)";
constexpr const char* kNoFileNamed =
    " names no file: the window opens, and files opened in it take that road";

std::string Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kWhiteSpace);
    return std::string(text.substr(first, last - first + 1));
}

// The framework's own words are compared whole, ignoring case.
bool IsWord(std::string_view param, std::string_view word)
{
    return LowerCase(param) == word;
}

}  // namespace

std::string CPelorandCommandLineInfo::GetSwitchValue(const std::string& param)
{
    const std::string text = Trim(param);
    const auto separator = text.find_first_of(":=");
    return separator == std::string::npos ? std::string() : text.substr(separator + 1);
}

void CPelorandCommandLineInfo::ParseParam(const std::string& param, bool isSwitch, bool isLast)
{
    // The framework's part first, on the parameter as it came.
    bool known = false;   // a switch this record knows
    if (isSwitch) {
        known = true;
        if (IsWord(param, "embedding")) {
            m_bRunEmbedded = true;
            m_nShellCommand = FileNothing;
        } else if (IsWord(param, "automation")) {
            m_bRunAutomated = true;
            m_nShellCommand = FileNothing;
        } else if (IsWord(param, "help")) {
            m_bShowHelp = true;
        } else if (IsWord(param, "version")) {
            m_bShowVersion = true;
        } else {
            known = false;
        }
    } else if (m_strFileName.empty()) {
        m_strFileName = param;
    }
    if (isLast && m_nShellCommand == FileNew && !m_strFileName.empty())
        m_nShellCommand = FileOpen;

    if (!isSwitch) {
        // Paths keep the case they were typed in: the file system tells case apart.
        std::string path = Trim(param);
        m_files.push_back(path);
        if (m_strSource.empty())
            m_strSource = std::move(path);
        else
            m_strTarget = std::move(path);
        return;
    }

    const std::string p = LowerCase(Trim(param));
    const std::string key = p.substr(0, 4);
    if (known) {
        return;
    } else if (key == "impo") {
        m_bImport = true;
        m_bExport = false;
        m_nFormatTag = 0;
        m_nNormalize = NormalizeNone;
    } else if (key == "expo") {
        m_bExport = true;
        m_bImport = false;
        m_nFormatTag = 0;
        m_nNormalize = NormalizeNone;
    } else if (key == "norm") {
        // A value that is no level is kept as such, so that the road fails
        // instead of converting without the wanted level.
        NormalizeRequest request;
        if (!ParseNormalizeRequest(GetSwitchValue(p), request))
            m_nNormalize = NormalizeBadValue;
        else if (request.highest)
            m_nNormalize = NormalizeHighest;
        else {
            m_nNormalize = NormalizeLevel;
            m_dNormalizeLevel = request.level;
        }
    } else if (key == "trim") {
        // Without a value, the default margin; a value that is no margin
        // leaves the switch out, as a format without a known value.
        const std::string value = GetSwitchValue(p);
        double margin = kDefaultTrimMarginMs;
        if (p.find_first_of(":=") != std::string::npos && !ParseTrimMargin(value, margin)) {
            m_ignoredSwitches.push_back({param, kBadTrimMargin});
        } else {
            m_bTrim = true;
            m_dTrimMarginMs = margin;
        }
    } else if (key == "leve") {
        m_bLevel = true;
    } else if (key == "form") {
        m_nFormatTag = 0;
        const std::string value = GetSwitchValue(p);
        if (value == "alaw")
            m_nFormatTag = 6;
        else if (value == "ulaw")
            m_nFormatTag = 7;
        else if (value == "pcm")
            m_nFormatTag = 1;
        else
            m_ignoredSwitches.push_back({param, value.empty() ? kNoFormatValue : kUnknownFormatValue});
    } else if (key == "resa") {
        m_bResample = true;
    } else if (key == "tele") {
        m_bResample = true;   // a band limit needs the telephone copy
        m_bTelephoneBand = true;
    } else if (key == "visi") {
        m_bVisible = true;
    } else if (key == "quit") {
        m_bQuit = true;
    } else {
        m_ignoredSwitches.push_back({param, kUnknownSwitch});
    }
}

std::vector<std::string> CPelorandCommandLineInfo::GetWarnings() const
{
    std::vector<std::string> lines;
    for (const auto& ignored : m_ignoredSwitches)
        lines.push_back("warning: ignored " + ignored.text + ": " + ignored.reason);
    if (m_strFileName.empty() && HasConversionSwitch()) {
        const char* road = m_nFormatTag != 0                 ? "--format"
                           : m_nNormalize != NormalizeNone ? "--normalize"
                           : m_bTrim                       ? "--trim"
                           : m_bImport                     ? "--import"
                                                           : "--export";
        lines.push_back(std::string("warning: ") + road + kNoFileNamed);
    }
    return lines;
}

void CPelorandCommandLineInfo::ParseCommandLine(int argc, const char* const* argv)
{
    // Decide first what is a switch, so that the last parameter is known even
    // when the command line ends with "--".
    std::vector<std::pair<std::string, bool>> params;
    std::vector<std::string> typed;
    bool switchesEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (switchesEnded || arg != "--")
            typed.emplace_back(arg);
        if (switchesEnded) {
            params.emplace_back(arg, false);
        } else if (arg == "--") {
            switchesEnded = true;   // everything after it names a file
        } else if (arg.starts_with('-')) {
            const auto start = std::min(arg.find_first_not_of('-'), arg.size());
            params.emplace_back(arg.substr(start), true);   // every leading '-' dropped
        } else if (arg.starts_with('/') && arg.find('/', 1) == std::string_view::npos) {
            // "/format:alaw" is a switch; "/home/me/a.wav" is a file.
            params.emplace_back(arg.substr(1), true);
        } else {
            params.emplace_back(arg, false);
        }
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const std::size_t ignoredBefore = m_ignoredSwitches.size();
        ParseParam(params[i].first, params[i].second, i + 1 == params.size());
        // Warnings name the switch as it was typed, with its dashes.
        if (m_ignoredSwitches.size() > ignoredBefore)
            m_ignoredSwitches.back().text = typed[i];
    }
}
