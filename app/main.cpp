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
#include "app/GuiModule.h"
#include "app/LevelReport.h"
#include "app/ModuleFiles.h"
#include "app/PelorandCommandLineInfo.h"
#include "app/Version.h"
#include "core/Conversions.h"
#include "core/PendingFiles.h"
#include "core/SpeechLevelFiles.h"

#ifndef PELORAND_GUI_MODULE
#define PELORAND_GUI_MODULE "pelorand-gui.so"
#endif

namespace {

constexpr const char* kHelpNoWindowPart = "The window part cannot be loaded.";
constexpr const char* kHelpNoDisplay = "The window cannot open a display.";
constexpr const char* kWindowPackageMissing =
    "the window is in the package pelorand-gui: apt install pelorand-gui";

std::string ProgramName(const char* argv0)
{
    const std::string name = argv0 ? std::filesystem::path(argv0).filename().string() : "";
    return name.empty() ? "pelorand" : name;
}

void PrintUsage()
{
    std::printf(
        "Usage: pelorand [SOURCE [TARGET]] [SWITCH]...\n"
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
    for (int code : {CONV_OK, CONV_NO_SOURCE, CONV_NO_MEMORY, CONV_FILE_IO, CONV_SOURCE_MISSING,
                     CONV_READ_FAILED, CONV_WRITE_FAILED, CONV_BAD_SOURCE_FORMAT, CONV_BAD_TARGET_FORMAT,
                     CONV_BAD_SOURCE_TYPE, CONV_BAD_TARGET_TYPE, CONV_SAME_FORMAT, LEVEL_NO_SPEECH,
                     LEVEL_WOULD_CLIP, LEVEL_BAD_LEVEL})
        std::printf("  %2d  %s\n", code, GetLevelErrorText(code));
    std::printf("  %2d  %s\n", kExitNoWindowPart, kHelpNoWindowPart);
    std::printf("  %2d  %s\n", kExitNoDisplay, kHelpNoDisplay);
}

// Without the window module (a server's install has only the command
// line), the message names the package that brings it.
int RunWindow(int argc, char** argv, const CPelorandCommandLineInfo& info)
{
    const LoadedModule module = LoadModule(PELORAND_GUI_MODULE);
    std::string error = module.error;
    if (module.handle) {
        if (auto entry = reinterpret_cast<PelorandGuiEntry>(dlsym(module.handle, kGuiEntryName)))
            return entry(argc, argv, &info);
        const char* why = dlerror();
        error = why ? why : "no entry";
    }
    const std::string program = ProgramName(argv[0]);
    std::fprintf(stderr, "%s: cannot load the window part: %s\n", program.c_str(), error.c_str());
    if (!module.found)
        std::fprintf(stderr, "%s: %s\n", program.c_str(), kWindowPackageMissing);
    return kExitNoWindowPart;
}

}  // namespace

int main(int argc, char** argv)
{
    // A file size limit makes writes fail (EFBIG) and take the ordinary
    // failure road instead of killing the program.
    ::signal(SIGXFSZ, SIG_IGN);
    CPelorandCommandLineInfo info;
    info.ParseCommandLine(argc, argv);

    if (info.m_bShowHelp) {
        PrintUsage();
        return 0;
    }
    if (info.m_bShowVersion) {
        std::puts(kPelorandVersionText);
        return 0;
    }
    // Started by the desktop as a server: nothing to show, nothing to open.
    if (info.m_bRunEmbedded || info.m_bRunAutomated)
        return 0;
    const std::string program = ProgramName(argv[0]);
    for (const auto& warning : info.GetWarnings())
        std::fprintf(stderr, "%s: %s\n", program.c_str(), warning.c_str());

    if (info.m_bLevel)
        return RunLevelRoad(info.m_files, ProgramName(argv[0]), stdout, stderr);

    // A named file takes its road here, before any window exists: a conversion,
    // or a missing file, ends the run with the result code.
    if (info.m_nShellCommand == CPelorandCommandLineInfo::FileOpen) {
        // An interrupted conversion leaves no unfinished file behind.
        files::pending::RemoveOnEndingSignals();
        int exitCode = 0;
        RoadReport report;
        if (RunOpenRoad(info, info.m_strFileName, exitCode, &report) == OpenRoad::Done) {
            for (const auto& warning : report.warnings)
                std::fprintf(stderr, "%s: %s\n", program.c_str(), warning.c_str());
            if (exitCode != CONV_OK) {
                // The result code's own text first, then what failed and where.
                const std::string detail = report.detail.empty() ? "" : " (" + report.detail + ")";
                std::fprintf(stderr, "%s: %s: %s%s\n", program.c_str(), info.m_strFileName.c_str(),
                             GetLevelErrorText(exitCode), detail.c_str());
            }
            else if (!report.notice.empty())
                std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), info.m_strFileName.c_str(),
                             report.notice.c_str());
            return exitCode;
        }
    }
    return RunWindow(argc, argv, info);
}
