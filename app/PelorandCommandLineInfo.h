#pragma once
// The parsed command line: the file to open or convert, the optional
// target, and the conversion switches.

#include <optional>
#include <string>
#include <vector>

class CPelorandCommandLineInfo {
public:
    // The framework's part of the record.
    enum ShellCommand { FileNew, FileOpen, AppRegister, AppUnregister, FileNothing };
    std::string m_strFileName;          // first non-switch parameter, as typed
    ShellCommand m_nShellCommand = FileNew;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    bool m_showHelp = false;           // --help
    bool m_showVersion = false;        // --version

    // Ours.
    bool m_bExport = false;
    bool m_bImport = false;
    int m_nFormatTag = 0;               // 0 none, 1 PCM, 6 A-law, 7 mu-law
    std::string m_strSource;
    std::string m_strTarget;
    bool m_resample = false;           // "resa": the convert road takes any sound file
    bool m_telephoneBand = false;      // "tele": ... and band-limits it to 300-3400 Hz
    bool m_visible = false;            // "visi": recorded only
    bool m_quit = false;               // "quit": recorded only
    bool m_level = false;              // "leve": print the speech level of every file named
    enum Normalize { NormalizeNone, NormalizeLevel, NormalizeHighest, NormalizeBadValue };
    Normalize m_normalize = NormalizeNone;   // "norm": convert road to an active speech level
    double m_normalizeLevel = 0;       // dBov, with NormalizeLevel
    bool m_trim = false;               // "trim": convert road cuts the silence around the speech
    double m_trimMarginMs = 200;       // ... to this much before and after it
    std::vector<std::string> m_files;   // every non-switch parameter in order, trimmed

    // Runs over many files.
    std::string m_outFolder;         // "out": results go into this folder
    std::string m_filesFrom;         // "files-from": the list of sources ("-": standard input)
    int m_jobs = 0;                    // "jobs": files converted at once; 0: one a core
    bool m_update = false;             // "update": a source whose target is newer is skipped
    std::string m_report;            // "report": one row a source, CSV or JSON Lines
    int m_law = 0;                     // "law": raw standard input or output of this law (6, 7)

    // The quality check ("check"): nothing is converted, every source is
    // checked against the limits given.
    bool m_check = false;
    int m_expectTag = 0;               // "expect": 8000 Hz mono of this coding
    std::optional<double> m_levelLow, m_levelHigh;   // "level-range=LO:HI", dBov
    std::optional<double> m_peakMax;    // "peak-max", dBov
    std::optional<double> m_silenceMax; // "silence-max", ms before and after the speech
    std::optional<double> m_lengthMax;  // "length-max", seconds

    // Values no run can go on without (a limit that is no number, a folder
    // named as nothing), as "SWITCH: why"; the run stops before it starts.
    std::vector<std::string> m_errors;

    // Switches that changed nothing (unknown, or a format without a known
    // value), as typed, each with the reason; the run goes on without them.
    struct IgnoredSwitch {
        std::string text;
        std::string reason;
    };
    std::vector<IgnoredSwitch> m_ignoredSwitches;

    // One parameter, switch marker already removed when isSwitch.
    void ParseParam(const std::string& param, bool isSwitch, bool isLast);
    // Every argument in order (argv[1..]), deciding what is a switch.
    void ParseCommandLine(int argc, const char* const* argv);

    bool HasConversionSwitch() const
    {
        return m_bExport || m_bImport || TakesConvertRoad();
    }
    // A format, a level or a trim: files are converted (this overrules
    // import and export).
    bool TakesConvertRoad() const
    {
        return m_nFormatTag != 0 || m_normalize != NormalizeNone || m_trim;
    }
    // The sources are many (or may be): a list, an output folder, or more
    // names than SOURCE and TARGET. One folder as the only name is decided
    // where the file system is asked.
    bool NamesManySources() const
    {
        return !m_filesFrom.empty() || !m_outFolder.empty() || m_files.size() > 2;
    }

    static std::string GetSwitchValue(const std::string& param);

    // One line (without the program's name) for every ignored switch, and one
    // for a conversion switch that names no file, so the window opens instead.
    std::vector<std::string> GetWarnings() const;
};
