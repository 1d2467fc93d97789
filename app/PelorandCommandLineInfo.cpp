#include "app/PelorandCommandLineInfo.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <optional>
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
constexpr const char* kNotANumber = "not a number";
constexpr const char* kNotARange = "not a range LOW:HIGH of levels in dBov";
constexpr const char* kNoValue = "no value given";
constexpr const char* kNoJobs = "not a number of jobs (1 or more)";
constexpr const char* kUnknownLaw = "unknown law (alaw or ulaw)";
constexpr const char* kNothingToDo =
    "no switch says what to do with the files (--format, --import, --export, --normalize, --trim, --level "
    "or --check)";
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

// A number as typed, with an optional unit after it ("-1", "-1.5 dB",
// "300ms", "4.5s"); '.' is the decimal point whatever the locale.
std::optional<double> ParseNumber(std::string_view text, std::initializer_list<std::string_view> units)
{
    std::string value = Trim(text);
    const std::string lower = LowerCase(value);
    for (std::string_view unit : units)
        if (lower.size() > unit.size() && lower.ends_with(unit)) {
            value = Trim(std::string_view(value).substr(0, value.size() - unit.size()));
            break;
        }
    if (value.empty())
        return std::nullopt;
    std::size_t used = 0;
    double number = 0;
    try {
        number = std::stod(value, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used != value.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// The switch's name: what comes before its value.
std::string SwitchName(const std::string& lowered)
{
    return lowered.substr(0, lowered.find_first_of(":="));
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
            m_showHelp = true;
        } else if (IsWord(param, "version")) {
            m_showVersion = true;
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
    const std::string name = SwitchName(p);
    // As the older switches, the newer ones count by their first four
    // letters ("level-" tells the level range from --level).
    const std::string head = name.substr(0, 4);
    // Values that name files keep the case they were typed in.
    const std::string value = GetSwitchValue(param);
    const auto fail = [&](const char* why) { m_errors.push_back("--" + name + ": " + why); };
    const auto number = [&](std::optional<double>& into, std::initializer_list<std::string_view> units) {
        into = ParseNumber(value, units);
        if (!into)
            fail(value.empty() ? kNoValue : kNotANumber);
    };
    if (known) {
        return;
    } else if (name.starts_with("out")) {
        m_outFolder = value;
        if (value.empty())
            fail(kNoValue);
    } else if (head == "file") {
        m_filesFrom = value;
        if (value.empty())
            fail(kNoValue);
    } else if (head == "jobs") {
        const auto jobs = ParseNumber(value, {});
        if (!jobs || *jobs < 1 || *jobs > 4096 || *jobs != static_cast<int>(*jobs))
            fail(kNoJobs);
        else
            m_jobs = static_cast<int>(*jobs);
    } else if (head == "upda") {
        m_update = true;
    } else if (head == "repo") {
        m_report = value;
        if (value.empty())
            fail(kNoValue);
    } else if (name == "law") {
        const std::string law = LowerCase(value);
        m_law = law == "alaw" ? 6 : law == "ulaw" ? 7 : 0;
        if (m_law == 0)
            fail(kUnknownLaw);
    } else if (head == "chec") {
        m_check = true;
    } else if (head == "expe") {
        const std::string coding = LowerCase(value);
        m_expectTag = coding == "alaw" ? 6 : coding == "ulaw" ? 7 : coding == "pcm" ? 1 : 0;
        if (m_expectTag == 0)
            fail(kUnknownFormatValue);
    } else if (name.starts_with("level-")) {
        const auto colon = value.find(':');
        m_levelLow = colon == std::string::npos ? std::nullopt : ParseNumber(value.substr(0, colon), {"dbov", "db"});
        m_levelHigh = colon == std::string::npos ? std::nullopt : ParseNumber(value.substr(colon + 1), {"dbov", "db"});
        if (!m_levelLow || !m_levelHigh || *m_levelLow > *m_levelHigh) {
            m_levelLow.reset();
            m_levelHigh.reset();
            fail(kNotARange);
        }
    } else if (head == "peak") {
        number(m_peakMax, {"dbov", "db"});
    } else if (head == "sile") {
        number(m_silenceMax, {"ms"});
    } else if (head == "leng") {
        number(m_lengthMax, {"s"});
    } else if (key == "impo") {
        m_bImport = true;
        m_bExport = false;
        m_nFormatTag = 0;
        m_normalize = NormalizeNone;
    } else if (key == "expo") {
        m_bExport = true;
        m_bImport = false;
        m_nFormatTag = 0;
        m_normalize = NormalizeNone;
    } else if (key == "norm") {
        // A value that is no level is kept as such, so that the road fails
        // instead of converting without the wanted level.
        NormalizeRequest request;
        if (!ParseNormalizeRequest(GetSwitchValue(p), request))
            m_normalize = NormalizeBadValue;
        else if (request.highest)
            m_normalize = NormalizeHighest;
        else {
            m_normalize = NormalizeLevel;
            m_normalizeLevel = request.level;
        }
    } else if (key == "trim") {
        // Without a value, the default margin; a value that is no margin
        // leaves the switch out, as a format without a known value.
        const std::string value = GetSwitchValue(p);
        double margin = kDefaultTrimMarginMs;
        if (p.find_first_of(":=") != std::string::npos && !ParseTrimMargin(value, margin)) {
            m_ignoredSwitches.push_back({param, kBadTrimMargin});
        } else {
            m_trim = true;
            m_trimMarginMs = margin;
        }
    } else if (key == "leve") {
        m_level = true;
    } else if (key == "form") {
        m_nFormatTag = 0;
        const std::string value = LowerCase(GetSwitchValue(p));
        if (value == "alaw")
            m_nFormatTag = 6;
        else if (value == "ulaw")
            m_nFormatTag = 7;
        else if (value == "pcm")
            m_nFormatTag = 1;
        else
            m_ignoredSwitches.push_back({param, value.empty() ? kNoFormatValue : kUnknownFormatValue});
    } else if (key == "resa") {
        m_resample = true;
    } else if (key == "tele") {
        m_resample = true;   // a band limit needs the telephone copy
        m_telephoneBand = true;
    } else if (key == "visi") {
        m_visible = true;
    } else if (key == "quit") {
        m_quit = true;
    } else {
        m_ignoredSwitches.push_back({param, kUnknownSwitch});
    }
}

std::vector<std::string> CPelorandCommandLineInfo::GetWarnings() const
{
    std::vector<std::string> lines;
    for (const auto& ignored : m_ignoredSwitches)
        lines.push_back("warning: ignored " + ignored.text + ": " + ignored.reason);
    if (m_strFileName.empty() && m_filesFrom.empty() && HasConversionSwitch()) {
        const char* road = m_nFormatTag != 0                 ? "--format"
                           : m_normalize != NormalizeNone ? "--normalize"
                           : m_trim                       ? "--trim"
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
        } else if (arg == "-") {
            params.emplace_back(arg, false);   // standard input or output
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
    // A list or an output folder with nothing to do would be a run that
    // ignores every file it names.
    if (!HasConversionSwitch() && !m_level && !m_check) {
        if (!m_filesFrom.empty())
            m_errors.push_back(std::string("--files-from: ") + kNothingToDo);
        if (!m_outFolder.empty())
            m_errors.push_back(std::string("--out: ") + kNothingToDo);
    }
}
