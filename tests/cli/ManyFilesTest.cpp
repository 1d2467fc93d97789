// Runs over many files through the real program: several names, folders,
// lists, an output folder, --update, the report, the check, and the exit
// codes and lines of files that fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "ProgramRun.h"
#include "app/BatchRun.h"
#include "core/Conversions.h"
#include "tests/support/TestSignals.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// Speech-like tone bursts, each file a little different so that a result
// cannot pass for another's.
Bytes Prompt(double amplitude)
{
    return StandardWave(1, PcmBytes(Bursts(Sine(amplitude, 997, 0.5), Silence(0.25), 2)));
}

// What the single-file road makes of `source` with `args` (the result file's bytes).
Bytes SingleResult(const Bytes& source, const std::vector<std::string>& args, const std::string& name = "one.wav",
                   const std::string& result = "one.wav")
{
    CaseFolders folders;
    WriteBytes(folders.files / name, source);
    std::vector<std::string> line{name};
    line.insert(line.end(), args.begin(), args.end());
    EXPECT_EQ(RunProgram(line, folders.files, folders.scratch).exitCode, 0);
    return ReadBytes(folders.files / result);
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(ManyFilesTest, EveryNameIsConvertedInPlace)
{
    // Three names once made the first into the third and left the second.
    CaseFolders folders;
    const std::vector<Bytes> sources = {Prompt(4000), Prompt(6000), Prompt(8000)};
    for (int i = 0; i < 3; ++i)
        WriteBytes(folders.files / ("x" + std::to_string(i + 1) + ".wav"), sources[i]);
    const RunResult run = RunProgram({"x1.wav", "x2.wav", "x3.wav", "--format=alaw"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    const auto after = ListFiles(folders.files);
    ASSERT_EQ(after.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after.at("x" + std::to_string(i + 1) + ".wav"), SingleResult(sources[i], {"--format=alaw"}))
            << "x" << i + 1;
}

TEST(ManyFilesTest, FoldersLandUnderTheOutputFolderAndFailuresNeverStopTheOthers)
{
    CaseFolders folders;
    const fs::path lib = folders.files / "lib";
    fs::create_directories(lib / "en" / "menu");
    fs::create_directories(lib / "de");
    WriteBytes(lib / "en" / "menu" / "one.wav", Prompt(3000));
    WriteBytes(lib / "en" / "two.WAV", Prompt(5000));
    WriteBytes(lib / "de" / "bad.wav", ToBytes("not a sound\n"));
    WriteBytes(lib / "de" / "drei.wav", Prompt(7000));
    WriteText(lib / "de" / "notes.txt", "not taken\n");
    WriteBytes(folders.files / "loose.wav", Prompt(2000));
    const auto sourcesBefore = ListFiles(folders.files);

    const RunResult run =
        RunProgram({"lib", "loose.wav", "missing.wav", "--format=ulaw", "--out=out", "--jobs=3"}, folders.files,
                   folders.scratch);
    EXPECT_EQ(run.exitCode, kExitNotAllFiles);
    EXPECT_EQ(run.err,
              "pelorand: lib/de/bad.wav: Memory allocation error. (cannot read lib/de/bad.wav: not a RIFF \"WAVE\" "
              "file)\n"
              "pelorand: missing.wav: Source file doesn't exist.\n");
    const auto out = ListFiles(folders.files / "out");
    const std::map<std::string, std::string> expected = {
        {"de/drei.wav", "lib/de/drei.wav"}, {"en/menu/one.wav", "lib/en/menu/one.wav"},
        {"en/two.WAV", "lib/en/two.WAV"}, {"loose.wav", "loose.wav"}};
    ASSERT_EQ(out.size(), expected.size());
    for (const auto& [result, source] : expected)
        EXPECT_EQ(out.at(result), SingleResult(sourcesBefore.at(source), {"--format=ulaw"})) << result;
    // The sources are as they were; nothing else was written beside them.
    auto now = ListFiles(folders.files);
    for (const auto& [result, bytes] : out)
        now.erase("out/" + result);
    EXPECT_EQ(now, sourcesBefore);
}

TEST(ManyFilesTest, ImportAndExportTakeSeveralSourcesAndFolders)
{
    CaseFolders folders;
    fs::create_directories(folders.files / "raw" / "sub");
    WriteBytes(folders.files / "raw" / "a.alw", {0x01, 0xAB});
    WriteBytes(folders.files / "raw" / "sub" / "b.ulw", {0x01, 0xAB, 0x7F});
    WriteBytes(folders.files / "raw" / "sub" / "c.wav", StandardWave(6, {0xD5}));   // not raw: not taken
    WriteBytes(folders.files / "d.alw", {0x55});
    RunResult run = RunProgram({"raw", "d.alw", "--import", "--out=waves"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    auto waves = ListFiles(folders.files / "waves");
    ASSERT_EQ(waves.size(), 3u);
    EXPECT_EQ(waves.at("a.wav"), SingleResult({0x01, 0xAB}, {"--import"}, "one.alw", "one.wav"));
    EXPECT_EQ(waves.at("sub/b.wav"), SingleResult({0x01, 0xAB, 0x7F}, {"--import"}, "one.ulw", "one.wav"));
    EXPECT_EQ(waves.at("d.wav"), SingleResult({0x55}, {"--import"}, "one.alw", "one.wav"));

    // Back again, in place of their folders' waves: each beside its source.
    run = RunProgram({"waves", "--export"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    waves = ListFiles(folders.files / "waves");
    EXPECT_EQ(waves.at("a.alw"), Bytes({0x01, 0xAB}));
    EXPECT_EQ(waves.at("sub/b.ulw"), Bytes({0x01, 0xAB, 0x7F}));
    EXPECT_EQ(waves.at("d.alw"), Bytes({0x55}));
}

TEST(ManyFilesTest, ListsGiveTheSourcesOneALineOrNulSeparated)
{
    CaseFolders folders;
    fs::create_directories(folders.files / "p" / "q");
    for (const char* name : {"p/a.wav", "p/q/b.wav", "c.wav"})
        WriteBytes(folders.files / name, Prompt(5000));
    WriteText(folders.files / "lines.txt", "p/a.wav\n\n./p/q/b.wav\n");
    WriteText(folders.files / "nul.lst", std::string("c.wav\0p/q/b.wav\0", 16));
    WriteText(folders.files / "climbs.txt", "../files/c.wav\n");
    const Bytes alaw = SingleResult(Prompt(5000), {"--format=alaw"});

    RunResult run = RunProgram({"--files-from=lines.txt", "--format=alaw", "--out=o1"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ListFiles(folders.files / "o1"), (std::map<std::string, Bytes>{{"p/a.wav", alaw}, {"p/q/b.wav", alaw}}));

    run = RunProgram({"--files-from=-", "--format=alaw", "--out=o2"}, folders.files, folders.scratch, {},
                     ProgramCopy(), folders.files / "nul.lst");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ListFiles(folders.files / "o2"), (std::map<std::string, Bytes>{{"c.wav", alaw}, {"p/q/b.wav", alaw}}));

    // A listed name may not lead out of the output folder.
    run = RunProgram({"--files-from=climbs.txt", "--format=alaw", "--out=o3"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, kExitNotAllFiles);
    EXPECT_EQ(run.err, "pelorand: ../files/c.wav: Couldn't write target file. (its name leads out of the output "
                       "folder (\"..\"))\n");
    EXPECT_FALSE(fs::exists(folders.files / "o3" / "c.wav"));

    run = RunProgram({"--files-from=gone.txt", "--format=alaw", "--out=o4"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, CONV_FILE_IO);
    EXPECT_EQ(run.err, "pelorand: gone.txt: File I/O error. (cannot read gone.txt: No such file or directory)\n");
}

TEST(ManyFilesTest, TwoSourcesForOneTargetNeverOverwriteEachOther)
{
    CaseFolders folders;
    fs::create_directories(folders.files / "a");
    fs::create_directories(folders.files / "b");
    WriteBytes(folders.files / "a" / "same.wav", Prompt(3000));
    WriteBytes(folders.files / "b" / "same.wav", Prompt(9000));
    const RunResult run =
        RunProgram({"a/same.wav", "b/same.wav", "--format=alaw", "--out=o"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, kExitNotAllFiles);
    EXPECT_EQ(run.err, "pelorand: b/same.wav: Couldn't write target file. (o/same.wav is the target of an earlier "
                       "source too)\n");
    EXPECT_EQ(ReadBytes(folders.files / "o" / "same.wav"), SingleResult(Prompt(3000), {"--format=alaw"}));
}

TEST(ManyFilesTest, UpdateSkipsWhatIsNewerThanItsSource)
{
    CaseFolders folders;
    fs::create_directories(folders.files / "lib");
    WriteBytes(folders.files / "lib" / "old.wav", Prompt(3000));
    WriteBytes(folders.files / "lib" / "new.wav", Prompt(6000));
    const std::vector<std::string> args = {"lib", "--format=alaw", "--out=o", "--update", "--report=r.csv"};
    ASSERT_EQ(RunProgram(args, folders.files, folders.scratch).exitCode, 0);
    // A hand-made target newer than its source stays; a grown library adds one.
    WriteBytes(folders.files / "o" / "old.wav", ToBytes("kept"));
    WriteBytes(folders.files / "lib" / "more.wav", Prompt(4000));
    // The changed source is newer than its target.
    WriteBytes(folders.files / "lib" / "new.wav", Prompt(7000));
    struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    times[1].tv_sec = ::time(nullptr) + 5;
    ::utimensat(AT_FDCWD, (folders.files / "lib" / "new.wav").c_str(), times, 0);

    const RunResult run = RunProgram(args, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadBytes(folders.files / "o" / "old.wav"), ToBytes("kept"));
    EXPECT_EQ(ReadBytes(folders.files / "o" / "new.wav"), SingleResult(Prompt(7000), {"--format=alaw"}));
    EXPECT_EQ(ReadBytes(folders.files / "o" / "more.wav"), SingleResult(Prompt(4000), {"--format=alaw"}));
    const auto rows = Lines(ReadText(folders.files / "r.csv"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[1].starts_with("lib/more.wav,o/more.wav,0,No error.,false,pcm,8000,1,16,")) << rows[1];
    EXPECT_TRUE(rows[2].starts_with("lib/new.wav,o/new.wav,0,No error.,false,")) << rows[2];
    EXPECT_EQ(rows[3], "lib/old.wav,o/old.wav,0,No error.,true,,,,,,,,,,,,,,");
}

TEST(ManyFilesTest, BadValuesStopTheRunBeforeAnythingIsWritten)
{
    CaseFolders folders;
    WriteBytes(folders.files / "a.wav", Prompt(3000));
    const auto before = ListFiles(folders.files);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"a.wav", "--check", "--peak-max=loud"},
             {"a.wav", "--check", "--level-range=-20:-30"},
             {"a.wav", "--format=alaw", "--out=o", "--jobs=0"},
             {"a.wav", "--format=alaw", "--out="},
         }) {
        SCOPED_TRACE(args.back());
        const RunResult run = RunProgram(args, folders.files, folders.scratch);
        EXPECT_EQ(run.exitCode, CONV_NO_SOURCE);
        EXPECT_TRUE(run.err.ends_with("pelorand: nothing was done; see pelorand --help\n")) << run.err;
        EXPECT_EQ(ListFiles(folders.files), before);
    }
}

}  // namespace
