// What the command line means: switch words, values, source and target.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "app/PelorandCommandLineInfo.h"

namespace {

using Info = CPelorandCommandLineInfo;

std::string LevelText(double level)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", level);
    return text;
}

// Every field that differs from a fresh record, in a fixed order.
std::string Describe(const Info& info)
{
    std::string text;
    const auto add = [&text](bool set, const std::string& word) {
        if (set)
            text += (text.empty() ? "" : " ") + word;
    };
    add(!info.m_strFileName.empty(), "file[" + info.m_strFileName + "]");
    add(info.m_nShellCommand == Info::FileOpen, "open");
    add(info.m_nShellCommand == Info::FileNothing, "nothing");
    add(info.m_nShellCommand == Info::AppRegister || info.m_nShellCommand == Info::AppUnregister,
        "register");
    add(info.m_bImport, "import");
    add(info.m_bExport, "export");
    add(info.m_nFormatTag != 0, "tag" + std::to_string(info.m_nFormatTag));
    add(!info.m_strSource.empty(), "source[" + info.m_strSource + "]");
    add(!info.m_strTarget.empty(), "target[" + info.m_strTarget + "]");
    add(info.m_bRunEmbedded, "embedded");
    add(info.m_bRunAutomated, "automated");
    add(info.m_showHelp, "help");
    add(info.m_showVersion, "version");
    add(info.m_resample, "resample");
    add(info.m_telephoneBand, "band");
    add(info.m_visible, "visible");
    add(info.m_quit, "quit");
    add(info.m_level, "level");
    add(info.m_normalize == Info::NormalizeLevel, "normalize[" + LevelText(info.m_normalizeLevel) + "]");
    add(info.m_normalize == Info::NormalizeHighest, "normalize[max]");
    add(info.m_normalize == Info::NormalizeBadValue, "normalize[bad]");
    add(info.m_trim, "trim[" + LevelText(info.m_trimMarginMs) + "]");
    add(info.m_files.size() > 2, "files" + std::to_string(info.m_files.size()));
    return text;
}

std::string Parse(const std::vector<std::string>& args)
{
    return Describe(ParseCommandLine(args));
}

TEST(CommandLineTest, ParsesEveryParameterInOrder)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, ""},
        {{"a.wav"}, "file[a.wav] open source[a.wav]"},
        {{"a.wav", "/format:alaw"}, "file[a.wav] open tag6 source[a.wav]"},
        {{"--format=ULAW", "A.WAV", "Out.WAV"}, "file[A.WAV] open tag7 source[A.WAV] target[Out.WAV]"},
        {{"a", "b", "c"}, "file[a] open source[a] target[c] files3"},
        // As typed for the file to open; trimmed for source and target.
        {{" b.wav ", " T.wav\t"}, "file[ b.wav ] open source[b.wav] target[T.wav]"},
        // The last of import, export and format decides ...
        {{"-import", "--EXPORT"}, "export"},
        {{"--export", "/import"}, "import"},
        {{"--format:alaw", "--import"}, "import"},
        {{"/format:pcm", "-expo"}, "export"},
        // ... but an unknown format value only clears an earlier format,
        {{"--import", "--format:bogus"}, "import"},
        {{"--format:alaw", "--format"}, ""},
        {{"--format:alaw", "--form:"}, ""},
        // and a valid format leaves import or export set (the format is tested first).
        {{"--export", "--format=pcm"}, "export tag1"},
        // First four letters, any case, any number of dashes.
        {{"/IMPOSSIBLE"}, "import"},
        {{"---Formation:alaw"}, "tag6"},
        {{"--im"}, ""},
        // '/' starts a switch only without a further '/': absolute paths are files.
        {{"/tmp/a b.wav", "/format:alaw"}, "file[/tmp/a b.wav] open tag6 source[/tmp/a b.wav]"},
        {{"/format:alaw/x"}, "file[/format:alaw/x] open source[/format:alaw/x]"},
        // After "--" everything names a file.
        {{"--import", "--", "-x.alw", "/format:alaw"},
         "file[-x.alw] open import source[-x.alw] target[/format:alaw]"},
        {{"a.wav", "--"}, "file[a.wav] open source[a.wav]"},
        // The framework's own words, compared whole.
        {{"--embedding"}, "nothing embedded"},
        {{"a.wav", "-Automation"}, "file[a.wav] nothing source[a.wav] automated"},
        {{"/embed"}, ""},
        {{"--help"}, "help"},
        {{"--HELP", "--version"}, "help version"},
        {{"--visible", "/quit"}, "visible quit"},
        // The telephone copy: four letters, any case; the band implies it.
        {{"a.flac", "b.wav", "--format=alaw", "/RESAMPLE"},
         "file[a.flac] open tag6 source[a.flac] target[b.wav] resample"},
        {{"-resa"}, "resample"},
        {{"--Telephone-band"}, "resample band"},
        {{"--res"}, ""},
        // The speech level: every file named is kept for --level.
        {{"a.wav", "--level", "b.wav", "c.wav"}, "file[a.wav] open source[a.wav] target[c.wav] level files3"},
        {{"/LEVE"}, "level"},
        {{"--lev"}, ""},
        {{"--normalize=-26"}, "normalize[-26]"},
        {{"/Norm:-26.5"}, "normalize[-26.5]"},
        {{"-normalise=-20 dBov"}, "normalize[-20]"},
        {{"--normalize=-18dB"}, "normalize[-18]"},
        {{"--normalize=MAX"}, "normalize[max]"},
        // A value that is no level stays one, so that the road can refuse it.
        {{"--normalize=-26", "--normalize=loud"}, "normalize[bad]"},
        {{"--normalize"}, "normalize[bad]"},
        {{"--normalize=-2,5"}, "normalize[bad]"},
        {{"--normalize=nan"}, "normalize[bad]"},
        {{"--normalize=-26", "--export"}, "export"},
        {{"--import", "--normalize=max", "--format=alaw"}, "import tag6 normalize[max]"},
        // Trimming: a margin in ms, 200 without one; a bad one leaves it out.
        {{"a.wav", "--trim"}, "file[a.wav] open source[a.wav] trim[200]"},
        {{"/TRIM:350"}, "trim[350]"},
        {{"--trim=0 ms"}, "trim[0]"},
        {{"--trim=12.5ms"}, "trim[12.5]"},
        {{"--trim=soon"}, ""},
        {{"--trim=-20"}, ""},
        {{"--trim="}, ""},
        {{"--trim=100", "--trim=nan"}, "trim[100]"},
    };
    for (const auto& [args, expected] : cases) {
        std::string line;
        for (const auto& arg : args)
            line += "[" + arg + "] ";
        EXPECT_EQ(Parse(args), expected) << line;
    }
}

// The switches of runs over many files: whole names (--level-range is no
// --level), values that name files keep their case, and a value no run can
// go on without is an error, not a warning.
TEST(CommandLineTest, ReadsTheSwitchesOfRunsOverManyFiles)
{
    struct ManyCase {
        std::vector<std::string> args;
        std::string fields;   // what was set, in the order below
        std::vector<std::string> errors;
    };
    const auto describe = [](const Info& i) {
        std::string text;
        const auto add = [&text](bool set, const std::string& word) {
            if (set)
                text += (text.empty() ? "" : " ") + word;
        };
        const auto number = [](double value) {
            char printed[32];
            std::snprintf(printed, sizeof printed, "%g", value);
            return std::string(printed);
        };
        add(!i.m_outFolder.empty(), "out[" + i.m_outFolder + "]");
        add(!i.m_filesFrom.empty(), "list[" + i.m_filesFrom + "]");
        add(i.m_jobs != 0, "jobs" + std::to_string(i.m_jobs));
        add(i.m_update, "update");
        add(!i.m_report.empty(), "report[" + i.m_report + "]");
        add(i.m_law != 0, "law" + std::to_string(i.m_law));
        add(i.m_level, "level");
        add(i.m_check, "check");
        add(i.m_expectTag != 0, "expect" + std::to_string(i.m_expectTag));
        add(i.m_levelLow.has_value(), "range[" + number(i.m_levelLow.value_or(0)) + ":" +
                                          number(i.m_levelHigh.value_or(0)) + "]");
        add(i.m_peakMax.has_value(), "peak[" + number(i.m_peakMax.value_or(0)) + "]");
        add(i.m_silenceMax.has_value(), "silence[" + number(i.m_silenceMax.value_or(0)) + "]");
        add(i.m_lengthMax.has_value(), "length[" + number(i.m_lengthMax.value_or(0)) + "]");
        add(!i.m_files.empty(), "files[" + std::to_string(i.m_files.size()) + "]");
        return text;
    };
    const std::vector<ManyCase> cases = {
        {{"--out=Out/Dir", "--Files-From=My List", "--jobs=3", "--UPDATE", "--report=Run.CSV", "--level"},
         "out[Out/Dir] list[My List] jobs3 update report[Run.CSV] level", {}},
        {{"/out:here", "--check"}, "out[here] check", {}},
        {{"/out:/srv/x"}, "files[1]", {}},   // a further '/': a file, as ever
        {{"-", "--law=ULAW"}, "law7 files[1]", {}},
        {{"--check", "--expect=alaw", "--level-range=-30:-20", "--peak-max=-1 dB", "--silence-max=300ms",
          "--length-max=4.5s"},
         "check expect6 range[-30:-20] peak[-1] silence[300] length[4.5]", {}},
        {{"--level-range=-30dBov:-20 dBov", "--level"}, "level range[-30:-20]", {}},
        // Four letters count here too; "level-" is no --level.
        {{"--outp=o", "-FILE:l", "/jobs:2", "--upda", "--repo=r.jsonl", "--chec", "--expe=ulaw", "--level-r=-9:-1",
          "--peak=-3", "--sile=5", "--leng=9"},
         "out[o] list[l] jobs2 update report[r.jsonl] check expect7 range[-9:-1] peak[-3] silence[5] length[9]", {}},
        {{"--files-from=-", "--import"}, "list[-]", {}},
        {{"--out"}, "", {"--out: no value given"}},
        {{"--jobs=0", "--jobs=2.5", "--jobs=many"}, "",
         {"--jobs: not a number of jobs (1 or more)", "--jobs: not a number of jobs (1 or more)",
          "--jobs: not a number of jobs (1 or more)"}},
        {{"--level-range=-20:-30", "--level-range=-20"}, "",
         {"--level-range: not a range LOW:HIGH of levels in dBov",
          "--level-range: not a range LOW:HIGH of levels in dBov"}},
        {{"--peak-max=loud", "--silence-max=", "--length-max=nan"}, "",
         {"--peak-max: not a number", "--silence-max: no value given", "--length-max: not a number"}},
        {{"--expect=mp3", "--law=pcm"}, "", {"--expect: unknown format (alaw, ulaw or pcm)",
                                             "--law: unknown law (alaw or ulaw)"}},
        // A list or an output folder needs something to do.
        {{"--files-from=list", "--out=o"}, "out[o] list[list]",
         {"--files-from: no switch says what to do with the files (--format, --import, --export, --normalize, "
          "--trim, --level or --check)",
          "--out: no switch says what to do with the files (--format, --import, --export, --normalize, --trim, "
          "--level or --check)"}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& arg : c.args)
            line += "[" + arg + "] ";
        const Info info = ParseCommandLine(c.args);
        EXPECT_EQ(describe(info), c.fields) << line;
        EXPECT_EQ(info.m_errors, c.errors) << line;
        EXPECT_TRUE(info.GetWarnings().empty()) << line;
    }
}

TEST(CommandLineTest, SwitchValueFollowsColonOrEquals)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"format:alaw", "alaw"}, {"format=ulaw", "ulaw"}, {" form:pcm ", "pcm"},
        {"format", ""},          {"form:", ""},           {"a=b:c", "b:c"},
        {"a:b=c", "b=c"},
    };
    for (const auto& [param, value] : cases)
        EXPECT_EQ(Info::GetSwitchValue(param), value) << param;
}

// Every switch that changed nothing is named as typed, and a conversion
// switch without a file says that the window opens instead.
TEST(CommandLineTest, WarnsOfWhatItIgnores)
{
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"a.wav", "--format=alaw", "/visible", "--quit", "--help", "-version", "/embedding"}, {}},
        {{"a.wav", "--fromat=alaw"}, {"warning: ignored --fromat=alaw: unknown switch"}},
        {{"--bogus", "a.wav", "/im"},
         {"warning: ignored --bogus: unknown switch", "warning: ignored /im: unknown switch"}},
        {{"a.wav", "--format"}, {"warning: ignored --format: no format given (alaw, ulaw or pcm)"}},
        {{"a.wav", "-FORMAT:mp3"}, {"warning: ignored -FORMAT:mp3: unknown format (alaw, ulaw or pcm)"}},
        {{"--import"},
         {"warning: --import names no file: the window opens, and files opened in it take that road"}},
        {{"--export", "--bogus"},
         {"warning: ignored --bogus: unknown switch",
          "warning: --export names no file: the window opens, and files opened in it take that road"}},
        {{"a.wav", "--trim=soon"},
         {"warning: ignored --trim=soon: no margin in milliseconds (for example --trim=200)"}},
        {{"--trim"}, {"warning: --trim names no file: the window opens, and files opened in it take that road"}},
        {{"--normalize=-26"},
         {"warning: --normalize names no file: the window opens, and files opened in it take that road"}},
        // After "--" nothing is a switch.
        {{"--import", "--", "--bogus"}, {}},
    };
    for (const auto& [args, expected] : cases) {
        std::string line;
        for (const auto& arg : args)
            line += "[" + arg + "] ";
        EXPECT_EQ(ParseCommandLine(args).GetWarnings(), expected) << line;
    }
}

}  // namespace
