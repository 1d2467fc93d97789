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
    add(info.m_bShowHelp, "help");
    add(info.m_bShowVersion, "version");
    add(info.m_bResample, "resample");
    add(info.m_bTelephoneBand, "band");
    add(info.m_bVisible, "visible");
    add(info.m_bQuit, "quit");
    add(info.m_bLevel, "level");
    add(info.m_nNormalize == Info::NormalizeLevel, "normalize[" + LevelText(info.m_dNormalizeLevel) + "]");
    add(info.m_nNormalize == Info::NormalizeHighest, "normalize[max]");
    add(info.m_nNormalize == Info::NormalizeBadValue, "normalize[bad]");
    add(info.m_bTrim, "trim[" + LevelText(info.m_dTrimMarginMs) + "]");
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
