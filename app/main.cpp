// Entry point: parses the whole command line first, runs a batch conversion
// without ever touching the window toolkit, and loads the window part only
// when a window is wanted.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/BatchRoads.h"
#include "app/BatchRun.h"
#include "app/GuiModule.h"
#include "app/LevelReport.h"
#include "app/ModuleFiles.h"
#include "app/PelorandCommandLineInfo.h"
#include "app/StreamRoad.h"
#include "app/Version.h"
#include "core/Conversions.h"
#include "core/QuotedName.h"
#include "core/PendingFiles.h"
#include "core/SpeechLevelFiles.h"

#ifndef PELORAND_GUI_MODULE
// The build may define another name; this one holds only when it does not. RunWindow passes it to
// LoadModule.
#define PELORAND_GUI_MODULE "pelorand-gui.so"
#endif

namespace {

// This text and the next are printed only in the list of exit codes in the help; RunWindow reports
// a failed load in words of its own, with the loader's reason.
constexpr const char* kHelpNoWindowPart = "The window part cannot be loaded.";
constexpr const char* kHelpNoDisplay = "The window cannot open a display.";
// Printed only when the module was not found. One that is there but does not load would not be
// helped by this advice.
constexpr const char* kWindowPackageMissing =
    "the window is in the package pelorand-gui: apt install pelorand-gui";
// Ends a run that was refused before any conversion began, so "nothing was done" has to stay true
// wherever this is printed.
constexpr const char* kSeeHelp = "nothing was done; see pelorand --help";
constexpr const char* kWindowOpensOne = "not opened: the window opens one file (a conversion switch takes several)";

// Gives the name that starts the lines on standard error: "/usr/bin/pelorand" becomes "pelorand".
// A null argv[0], an empty one, or one that ends in '/' leaves no file name, and the fixed name
// stands in.
std::string ProgramName(const char* argv0)
{
    const std::string name = argv0 ? std::filesystem::path(argv0).filename().string() : "";
    return name.empty() ? "pelorand" : name;
}

void PrintUsage()
{
    // The text is printf's format string itself, so a percent sign added to it must be written
    // twice. The list of exit codes follows straight after its last line.
    std::printf(
        "Usage: pelorand [SOURCE [TARGET]] [SWITCH]...\n"
        "       pelorand SOURCE... [--out=DIR] [--files-from=LIST] SWITCH...\n"
        "\n"
        "Without a conversion switch, opens the wave file SOURCE in the window.\n"
        "With one, converts SOURCE without a window and ends with the result code:\n"
        "  --import                raw G.711 file (.ulw mu-law, else A-law) to a wave file\n"
        "  --export                A-law or mu-law wave file to a raw file (.alw, .ulw)\n"
        "  --format=alaw|ulaw|pcm  wave file to that format, in place or into TARGET,\n"
        "                          which must end in .wav\n"
        "  --resample              with --format: SOURCE may also be any other sound\n"
        "                          file (other rate, channels or sample format, FLAC,\n"
        "                          Ogg, MP3, AIFF, ...); it is mixed to mono,\n"
        "                          resampled to 8000 Hz and dithered to 16 bit, lowered\n"
        "                          (with a line on standard error) when it would clip;\n"
        "                          without TARGET the result is SOURCE named .wav\n"
        "  --telephone-band        as --resample, and limited to 300-3400 Hz (also a\n"
        "                          wave file that needs no resampling)\n"
        "  --normalize=LEVEL       wave file scaled so that its active speech level\n"
        "                          (ITU-T P.56) is LEVEL dBov (e.g. -26), in place or\n"
        "                          into TARGET, coded as --format says or as before;\n"
        "                          fails and writes nothing where a sample would clip\n"
        "  --normalize=max         the same, as loud as it can be without clipping\n"
        "  --trim[=MS]             wave file cut to its speech and MS milliseconds (200\n"
        "                          unless given) of what is before and after it, with a\n"
        "                          10 ms fade at each cut; speech as the level measure\n"
        "                          finds it; in place or into TARGET, coded as --format\n"
        "                          says or as before; after --resample, before --normalize\n"
        "  --level                 prints one line for every file named: its active\n"
        "                          speech level, activity, long-term level and peak;\n"
        "                          converts nothing\n"
        "SOURCE or TARGET '-' is standard input or output (SOURCE '-' without TARGET:\n"
        "both); raw standard input is A-law unless\n"
        "  --law=alaw|ulaw         says its law\n"
        "Many files at once (a SOURCE may be a folder: its files are taken\n"
        "recursively, wave files, raw files for --import, every sound file with\n"
        "--resample; more than two names, or a folder, are all sources):\n"
        "  --out=DIR               results go into DIR, under the path they have below\n"
        "                          the folder named (a file named: its name; a listed\n"
        "                          path: the path); without it in place or beside each\n"
        "                          source\n"
        "  --files-from=LIST       the sources listed in LIST ('-': standard input), one\n"
        "                          a line, or NUL-separated (find -print0)\n"
        "  --jobs=N                files converted at once (default: one a core)\n"
        "  --update                a source whose target is newer is skipped\n"
        "  --report=FILE           one row a source, CSV (.csv) or JSON Lines (.jsonl):\n"
        "                          source, target, code, text, skipped, coding, rate,\n"
        "                          channels, bits, duration, active speech level,\n"
        "                          activity, long-term level, peak, leading and trailing\n"
        "                          silence, gain, lowering, non-finite samples replaced;\n"
        "                          figures of the result written (else of the source)\n"
        "  --check                 converts nothing: checks every source against these\n"
        "                          limits, one line for each file that breaks one:\n"
        "  --expect=alaw|ulaw|pcm  a wave file of that coding, 8000 Hz, mono\n"
        "  --level-range=LO:HI     active speech level from LO to HI dBov\n"
        "  --peak-max=DB           peak at most DB dBov\n"
        "  --silence-max=MS        at most MS ms of silence before and after the speech\n"
        "  --length-max=SECONDS    at most that long\n"
        "Each failing file gets one line on standard error and never stops the others;\n"
        "a run of one file named ends with its own code, a run of more with 0 or 4.\n"
        "While a run of several files goes on, a terminal shows its progress.\n"
        "Import and export write TARGET, or SOURCE with the new extension; a TARGET\n"
        "without a '.' gets the extension added. Switches begin with '-', '--' or\n"
        "'/' (without a further '/'); their first four letters count, in any case;\n"
        "a value follows ':' or '='. Everything after \"--\" names files.\n"
        "  --help                  show this text\n"
        "  --version               show the version\n"
        "A switch that is not known, or a format without a known value, is ignored\n"
        "with a warning on standard error.\n"
        "\n"
        "Exit codes:\n");
    // The words come from GetLevelErrorText, for conversion and level codes alike, so that they
    // are kept in one place. The list of codes is written by hand: a new code shows up in the help
    // only when it is added here. The width of 2 keeps one-digit and two-digit codes in line.
    for (int code : {CONV_OK, CONV_NO_SOURCE, CONV_NO_MEMORY, CONV_FILE_IO, CONV_SOURCE_MISSING,
                     CONV_READ_FAILED, CONV_WRITE_FAILED, CONV_BAD_SOURCE_FORMAT, CONV_BAD_TARGET_FORMAT,
                     CONV_BAD_SOURCE_TYPE, CONV_BAD_TARGET_TYPE, CONV_SAME_FORMAT, LEVEL_NO_SPEECH,
                     LEVEL_WOULD_CLIP, LEVEL_BAD_LEVEL})
        std::printf("  %2d  %s\n", code, GetLevelErrorText(code));
    // These three codes belong to the run or to the window, not to one conversion, so their texts
    // come from constants instead of GetLevelErrorText.
    std::printf("  %2d  %s\n", kExitNotAllFiles, kExitNotAllFilesText);
    std::printf("  %2d  %s\n", kExitNoWindowPart, kHelpNoWindowPart);
    std::printf("  %2d  %s\n", kExitNoDisplay, kHelpNoDisplay);
}

// Without the window module (a server's install has only the command
// line), the message names the package that brings it.
int RunWindow(int argc, char** argv, const CPelorandCommandLineInfo& info)
{
    // The module is not unloaded here, as the window's code runs from it until the entry returns.
    // When loading fails, module.error already holds the reason and the lookup below is skipped.
    const LoadedModule module = LoadModule(PELORAND_GUI_MODULE);
    std::string error = module.error;
    if (module.handle) {
        // On success the entry's result becomes the exit code of the program. It gets a pointer to
        // the `info` that lives in main, which stays valid for as long as the entry runs.
        if (auto entry = reinterpret_cast<PelorandGuiEntry>(dlsym(module.handle, kGuiEntryName)))
            return entry(argc, argv, &info);
        // dlerror returns null when the lookup itself met no error, which can happen if the symbol
        // exists but its value is null; constructing a string from that null would be undefined,
        // hence the fallback. The message is copied at once because a later dl call may overwrite
        // it.
        const char* why = dlerror();
        error = why ? why : "no entry";
    }
    const std::string program = ProgramName(argv[0]);
    std::fprintf(stderr, "%s: cannot load the window part: %s\n", program.c_str(), error.c_str());
    if (!module.found)
        std::fprintf(stderr, "%s: %s\n", program.c_str(), kWindowPackageMissing);
    // A module that is absent, one that does not load and one without the entry all end with this
    // same code; only the lines on standard error tell them apart.
    return kExitNoWindowPart;
}

}  // namespace

// The cases below are tried in order and the first that fits ends the run, so their order decides
// what a mixed command line does. What only prints comes first, then refusals, then runs over many
// files, the level report, the streams and the single file. The window is what remains when none
// of them has returned.
int main(int argc, char** argv)
{
    // A file size limit makes writes fail (EFBIG) and take the ordinary
    // failure road instead of killing the program.
    ::signal(SIGXFSZ, SIG_IGN);
    CPelorandCommandLineInfo info;
    info.ParseCommandLine(argc, argv);

    // Help comes before the version, and both before warnings and errors: a command line with
    // --help and an unknown switch prints the text and ends with 0, without a word about the
    // switch.
    if (info.m_showHelp) {
        PrintUsage();
        return 0;
    }
    if (info.m_showVersion) {
        std::puts(kPelorandVersionText);
        return 0;
    }
    // Started by the desktop as a server: nothing to show, nothing to open.
    if (info.m_bRunEmbedded || info.m_bRunAutomated)
        return 0;
    const std::string program = ProgramName(argv[0]);
    // Warnings do not stop the run; the errors below do.
    for (const auto& warning : info.GetWarnings())
        std::fprintf(stderr, "%s: %s\n", program.c_str(), OneLine(warning).c_str());

    // Each error is printed before the run ends, so that several mistakes can be mended in one go.
    // No road has started by then, so no file has been touched.
    if (!info.m_errors.empty()) {
        for (const auto& error : info.m_errors)
            std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        std::fprintf(stderr, "%s: %s\n", program.c_str(), kSeeHelp);
        return CONV_NO_SOURCE;
    }

    // This test has to stay ahead of the next ones: --level and --check over many files go to
    // RunManyFiles, and only what IsManyFileRun turns down reaches the cases below. Without a
    // road, --level or --check, several names fall through to the refusal near the end.
    if ((TakesARoad(info) || info.m_level || info.m_check) && IsManyFileRun(info)) {
        // The signals are set up before the run can make its first unfinished file, so that there
        // is no moment when an interruption would leave one behind. The stream and single-file
        // roads keep the same order.
        files::pending::RemoveOnEndingSignals();
        return RunManyFiles(info, program, stdin, stdout, stderr);
    }
    // No signal set-up is needed here, as the report converts nothing.
    if (info.m_level)
        return RunLevelRoad(info.m_files, program, stdout, stderr);
    // A check of nothing would pass: it says so, as --level does.
    if (info.m_check) {
        std::fprintf(stderr, "%s: --check: %s\n", program.c_str(), GetConvertErrorText(CONV_NO_SOURCE));
        return CONV_NO_SOURCE;
    }
    // Both halves are needed: "-" has a meaning as a stream only for a road, so without a
    // conversion switch it is not taken here. The test also comes before the FileOpen case, which
    // would hand "-" on as the name of a file.
    if (TakesARoad(info) && UsesStandardStreams(info)) {
        files::pending::RemoveOnEndingSignals();
        return RunStreamRoad(info, program, stdin, stdout, stderr);
    }

    // A named file takes its road here, before any window exists: a conversion,
    // or a missing file, ends the run with the result code.
    if (info.m_nShellCommand == CPelorandCommandLineInfo::FileOpen) {
        // An interrupted conversion leaves no unfinished file behind.
        files::pending::RemoveOnEndingSignals();
        // RunOpenRoad fills in the code and the report. Only OpenRoad::Done ends the run here;
        // with any other answer the file is left for the window, and neither of the two is used.
        int exitCode = 0;
        RoadReport report;
        if (RunOpenRoad(info, info.m_strFileName, exitCode, &report) == OpenRoad::Done) {
            // Warnings are printed for a failed conversion too, ahead of the line that tells of
            // the failure.
            for (const auto& warning : report.warnings)
                std::fprintf(stderr, "%s: %s\n", program.c_str(), OneLine(warning).c_str());
            // The result code's own text first, then what failed and where.
            if (exitCode != CONV_OK) {
                // OutcomeText is given the report alone, so the code has to be put into it first.
                report.code = exitCode;
                PrintFileLine(stderr, program, info.m_strFileName, OutcomeText(report));
            } else if (!report.notice.empty())
                PrintFileLine(stderr, program, info.m_strFileName, report.notice);
            return exitCode;
        }
    }
    // The window holds one sound; a further name would go unopened without a
    // word, so none is opened and the run says which names it was given.
    if (info.m_files.size() > 1) {
        // Counting starts at 1 because the first name is the one the window could have taken. For
        // a.wav, b.wav and c.wav there are two lines, for b.wav and c.wav, and then the pointer to
        // the help; a.wav is not opened either.
        for (std::size_t i = 1; i < info.m_files.size(); ++i)
            PrintFileLine(stderr, program, info.m_files[i], kWindowOpensOne);
        std::fprintf(stderr, "%s: %s\n", program.c_str(), kSeeHelp);
        return CONV_NO_SOURCE;
    }
    // At most one file name is left by now, and no road has claimed it. The result is the window's
    // own exit code, or kExitNoWindowPart when the module cannot be used.
    return RunWindow(argc, argv, info);
}
