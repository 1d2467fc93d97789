// Runs over many files through the real program: several names, folders,
// lists, an output folder, --update, the report, the check, and the exit
// codes and lines of files that fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <ctime>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Fixtures.h"
#include "ProgramRun.h"
#include "app/BatchRun.h"
#include "core/Conversions.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TestSignals.h"

#include <sndfile.h>

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// Speech-like tone bursts, each file a little different so that a result
// cannot pass for another's.
Bytes Prompt(double amplitude)
{
    // Two rounds of 0.5 s tone and 0.25 s silence make 1.5 s. The amplitude is the one thing that
    // differs between files, so tests that must tell results apart pass different values.
    return StandardWave(1, PcmBytes(Bursts(Sine(amplitude, 997, 0.5), Silence(0.25), 2)));
}

// What the single-file road makes of `source` with `args` (the result file's bytes).
Bytes SingleResult(const Bytes& source, const std::vector<std::string>& args, const std::string& name = "one.wav",
                   const std::string& result = "one.wav")
{
    // Works in folders of its own, so it neither sees nor disturbs the files of the calling test.
    // The name matters where the program goes by the extension: "one.ulw" and "one.alw" import
    // under different laws. The result argument says which file the run is expected to leave, for
    // instance "one.alw" after an export. A failed exit code is recorded but does not stop the
    // function.
    CaseFolders folders;
    WriteBytes(folders.files / name, source);
    std::vector<std::string> line{name};
    line.insert(line.end(), args.begin(), args.end());
    EXPECT_EQ(RunProgram(line, folders.files, folders.scratch).exitCode, 0);
    return ReadBytes(folders.files / result);
}

void WriteText(const fs::path& path, const std::string& text)
{
    // Binary mode keeps line breaks and zero bytes exactly as given, which the list files further
    // down depend on.
    std::ofstream(path, std::ios::binary) << text;
}

// A line counts when its line break is there. Text after the last break is dropped, so "a\nb"
// gives just "a", and a report whose final row lacks its break would come out one row short.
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
    // Three different loudnesses, so a result written under the wrong name would not compare
    // equal.
    const std::vector<Bytes> sources = {Prompt(4000), Prompt(6000), Prompt(8000)};
    for (int i = 0; i < 3; ++i)
        WriteBytes(folders.files / ("x" + std::to_string(i + 1) + ".wav"), sources[i]);
    const RunResult run = RunProgram({"x1.wav", "x2.wav", "x3.wav", "--format=alaw"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    const auto after = ListFiles(folders.files);
    // Exactly three files also means that no temporary or extra result is left behind. The test
    // stops here on a mismatch, because at() below would throw for a missing name.
    ASSERT_EQ(after.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after.at("x" + std::to_string(i + 1) + ".wav"), SingleResult(sources[i], {"--format=alaw"}))
            << "x" << i + 1;
}

TEST(ManyFilesTest, TheWindowIsNotStartedWithNamesItWouldLeaveUnopened)
{
    // Without a conversion switch the names are for the window, which holds
    // one sound: two or three names open nothing and say which were left.
    for (const std::vector<std::string>& names : {std::vector<std::string>{"a.wav", "b.wav"},
                                                  std::vector<std::string>{"a.wav", "b.wav", "c.wav"}}) {
        SCOPED_TRACE(names.size());
        CaseFolders folders;
        for (const std::string& name : names) WriteBytes(folders.files / name, Prompt(4000));
        const auto before = ListFiles(folders.files);
        const RunResult run = RunProgram(names, folders.files, folders.scratch);
        // Names without a switch that cannot all be opened count as a run with nothing to do, so
        // the code is the one for a missing source.
        EXPECT_EQ(run.exitCode, CONV_NO_SOURCE);
        std::string expected;
        // The first name is the one the window could have opened, so the messages begin with the
        // second. For a.wav, b.wav and c.wav that makes two lines, for b.wav and c.wav, ahead of
        // the closing line.
        for (std::size_t i = 1; i < names.size(); ++i)
            expected += "pelorand: " + names[i] +
                        ": not opened: the window opens one file (a conversion switch takes several)\n";
        EXPECT_EQ(run.err, expected + "pelorand: nothing was done; see pelorand --help\n");
        EXPECT_EQ(ListFiles(folders.files), before);
    }
}

// Runs a folder tree, a loose file and a missing name in one go. It checks where results land,
// that a bad file costs only its own result, and that the sources stay as they were.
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
    // A link back up is not walked into (it would never end).
    fs::create_directory_symlink("..", lib / "en" / "up");
    // Taken before the run, for two uses: it supplies the source bytes for the single-file
    // comparison, and it is what the folder must still look like once the results are set aside.
    const auto sourcesBefore = ListFiles(folders.files);

    const RunResult run =
        RunProgram({"lib", "loose.wav", "missing.wav", "--format=ulaw", "--out=out", "--jobs=3"}, folders.files,
                   folders.scratch);
    // Some files succeeded and some failed, which has an exit code of its own, separate from the
    // code of a particular failure.
    EXPECT_EQ(run.exitCode, kExitNotAllFiles);
    // The messages come in the order of the sources, lib before missing.wav, although three jobs
    // share the work. A name found in a folder is reported with the folder in front, as the user
    // would type it.
    EXPECT_EQ(run.err,
              "pelorand: lib/de/bad.wav: Memory allocation error. (cannot read lib/de/bad.wav: not a RIFF \"WAVE\" "
              "file)\n"
              "pelorand: missing.wav: Source file doesn't exist.\n");
    const auto out = ListFiles(folders.files / "out");
    // Maps each result to its source. What was found inside lib loses the "lib/" in front and
    // keeps the subfolders below it, while a file named directly lands at the top. The capitals in
    // "two.WAV" survive.
    const std::map<std::string, std::string> expected = {
        {"de/drei.wav", "lib/de/drei.wav"}, {"en/menu/one.wav", "lib/en/menu/one.wav"},
        {"en/two.WAV", "lib/en/two.WAV"}, {"loose.wav", "loose.wav"}};
    // The size is compared first, so an unexpected extra result fails here; the loop then looks
    // only for the expected ones.
    ASSERT_EQ(out.size(), expected.size());
    for (const auto& [result, source] : expected)
        EXPECT_EQ(out.at(result), SingleResult(sourcesBefore.at(source), {"--format=ulaw"})) << result;
    // The sources are as they were; nothing else was written beside them.
    auto now = ListFiles(folders.files);
    for (const auto& [result, bytes] : out)
        now.erase("out/" + result);
    EXPECT_EQ(now, sourcesBefore);
}

// The output folder lies two levels below the source folder, so a walk that entered it would take
// results as sources.
TEST(ManyFilesTest, AnOutputFolderInsideTheSourceFolderIsNotASource)
{
    CaseFolders folders;
    fs::create_directories(folders.files / "lib" / "a");
    WriteBytes(folders.files / "lib" / "a" / "one.wav", Prompt(3000));
    WriteBytes(folders.files / "lib" / "z.wav", Prompt(6000));
    const RunResult run =
        RunProgram({"lib", "--format=alaw", "--out=lib/a/alaw", "--jobs=1"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Comparing the whole map catches such a walk: it would add entries with names like
    // "a/alaw/a/one.wav" beside the two wanted ones.
    EXPECT_EQ(ListFiles(folders.files / "lib" / "a" / "alaw"),
              (std::map<std::string, Bytes>{{"a/one.wav", SingleResult(Prompt(3000), {"--format=alaw"})},
                                            {"z.wav", SingleResult(Prompt(6000), {"--format=alaw"})}}));
}

TEST(ManyFilesTest, ManyThreadsGiveWhatOneFileAtATimeGives)
{
    // Many small files on more threads than cores: every result is the
    // single-file road's, with the mode a new file gets (the source's less
    // the umask, which the threads must leave as it was).
    CaseFolders folders;
    // The mask can be read only by setting it, so a value is put in for a moment and the old one
    // restored on the next line.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    std::vector<Bytes> sources;
    for (int i = 0; i < 240; ++i) {
        // Amplitude and pitch both move with i, from 1000 and 300 for the first file to 9843 and
        // 539 for the last, so the 240 sources differ and a mixed-up result would show.
        sources.push_back(StandardWave(1, PcmBytes(Sine(1000 + 37 * i, 300 + i, 0.05))));
        // The remainder spreads the files over seven folders, 0 to 6; p8.wav goes into folder 1.
        // Several threads therefore have to create and fill the same output folders.
        const fs::path path = folders.files / "lib" / std::to_string(i % 7) / ("p" + std::to_string(i) + ".wav");
        fs::create_directories(path.parent_path());
        WriteBytes(path, sources.back());
        // Set explicitly, because the mode the file was created with already had the mask taken
        // off. With 0666 as the start, a mask of 022 must give results with 0644.
        fs::permissions(path, fs::perms(0666));
    }
    // The same run with one job is the reference for the run with 32.
    const RunResult one = RunProgram({"lib", "--format=ulaw", "--out=o1", "--jobs=1"}, folders.files, folders.scratch);
    EXPECT_EQ(one.exitCode, 0) << one.err;
    const RunResult many = RunProgram({"lib", "--format=ulaw", "--out=o", "--jobs=32"}, folders.files, folders.scratch);
    EXPECT_EQ(many.exitCode, 0) << many.err;
    const auto results = ListFiles(folders.files / "o");
    EXPECT_EQ(results.size(), 240u);
    EXPECT_EQ(results, ListFiles(folders.files / "o1"));
    // Ties the two batch runs to the single-file road; without it they could agree with each other
    // and both be wrong.
    EXPECT_EQ(results.at("0/p0.wav"), SingleResult(sources[0], {"--format=ulaw"}));
    // If a thread changed the process-wide mask while another was creating a file, some results
    // would carry the wrong mode.
    for (const auto& [name, bytes] : results)
        EXPECT_EQ(static_cast<unsigned>(fs::status(folders.files / "o" / name).permissions()),
                  0666u & ~static_cast<unsigned>(mask))
            << name;
}

// Imports raw files from a folder and by name, then exports the waves again and expects the first
// bytes back.
TEST(ManyFilesTest, ImportAndExportTakeSeveralSourcesAndFolders)
{
    CaseFolders folders;
    fs::create_directories(folders.files / "raw" / "sub");
    WriteBytes(folders.files / "raw" / "a.alw", {0x01, 0xAB});
    WriteBytes(folders.files / "raw" / "sub" / "b.ulw", {0x01, 0xAB, 0x7F});
    WriteBytes(folders.files / "raw" / "sub" / "c.wav", StandardWave(6, {0xD5}));   // not raw: not taken
    WriteBytes(folders.files / "d.alw", {0x55});
    // No law is given, so it has to come from each file's extension, and one run handles both
    // kinds.
    RunResult run = RunProgram({"raw", "d.alw", "--import", "--out=waves"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    auto waves = ListFiles(folders.files / "waves");
    // Three results for four files in the tree and on the line: c.wav is passed over without a
    // message or a failure code.
    ASSERT_EQ(waves.size(), 3u);
    // The single-file reference needs the matching extension, since the same bytes under the other
    // law would give another wave file.
    EXPECT_EQ(waves.at("a.wav"), SingleResult({0x01, 0xAB}, {"--import"}, "one.alw", "one.wav"));
    EXPECT_EQ(waves.at("sub/b.wav"), SingleResult({0x01, 0xAB, 0x7F}, {"--import"}, "one.ulw", "one.wav"));
    EXPECT_EQ(waves.at("d.wav"), SingleResult({0x55}, {"--import"}, "one.alw", "one.wav"));

    // Back again, in place of their folders' waves: each beside its source.
    run = RunProgram({"waves", "--export"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    waves = ListFiles(folders.files / "waves");
    // The extension now comes from the coding inside the wave file, so b.wav turns into b.ulw
    // again. The lengths 3 and 1 are odd, so equality also shows that a pad byte of the wave file
    // does not end up in the raw data.
    EXPECT_EQ(waves.at("a.alw"), Bytes({0x01, 0xAB}));
    EXPECT_EQ(waves.at("sub/b.ulw"), Bytes({0x01, 0xAB, 0x7F}));
    EXPECT_EQ(waves.at("d.alw"), Bytes({0x55}));
}

// Names read from a list are treated like typed paths, with checks for blank lines, both
// separators, names that climb out and a list that is missing.
TEST(ManyFilesTest, ListsGiveTheSourcesOneALineOrNulSeparated)
{
    CaseFolders folders;
    fs::create_directories(folders.files / "p" / "q");
    // The three files have the same content, so a single reference result serves for all of them;
    // here the test is about names.
    for (const char* name : {"p/a.wav", "p/q/b.wav", "c.wav"})
        WriteBytes(folders.files / name, Prompt(5000));
    // The empty line must be skipped, and "./p/q/b.wav" must count as "p/q/b.wav".
    WriteText(folders.files / "lines.txt", "p/a.wav\n\n./p/q/b.wav\n");
    // The length has to be given because the text holds zero bytes: 6 for "c.wav" with its zero
    // and 10 for "p/q/b.wav" with its own make 16. Without it the string would end after "c.wav".
    WriteText(folders.files / "nul.lst", std::string("c.wav\0p/q/b.wav\0", 16));
    WriteText(folders.files / "climbs.txt", "../files/c.wav\n");
    const Bytes alaw = SingleResult(Prompt(5000), {"--format=alaw"});

    RunResult run = RunProgram({"--files-from=lines.txt", "--format=alaw", "--out=o1"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Unlike files found by walking a folder, listed names keep their whole relative path, so "p/"
    // is still there under o1.
    EXPECT_EQ(ListFiles(folders.files / "o1"), (std::map<std::string, Bytes>{{"p/a.wav", alaw}, {"p/q/b.wav", alaw}}));

    // A dash as the list's name reads it from standard input, which the last argument connects to
    // nul.lst. No option tells the program that zeros separate these names.
    run = RunProgram({"--files-from=-", "--format=alaw", "--out=o2"}, folders.files, folders.scratch, {},
                     ProgramCopy(), folders.files / "nul.lst");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ListFiles(folders.files / "o2"), (std::map<std::string, Bytes>{{"c.wav", alaw}, {"p/q/b.wav", alaw}}));

    // A listed name may not lead out of the output folder.
    run = RunProgram({"--files-from=climbs.txt", "--format=alaw", "--out=o3"}, folders.files, folders.scratch);
    // The name points at a file that exists, so the refusal is about where the result would go and
    // not about a missing source.
    EXPECT_EQ(run.exitCode, kExitNotAllFiles);
    EXPECT_EQ(run.err, "pelorand: ../files/c.wav: Couldn't write target file. (its name leads out of the output "
                       "folder (\"..\"))\n");
    EXPECT_FALSE(fs::exists(folders.files / "o3" / "c.wav"));

    run = RunProgram({"--files-from=gone.txt", "--format=alaw", "--out=o4"}, folders.files, folders.scratch);
    // Without its list the run has no sources at all, so it ends with the code of the read error
    // instead of the one for a partly failed run.
    EXPECT_EQ(run.exitCode, CONV_FILE_IO);
    EXPECT_EQ(run.err, "pelorand: gone.txt: File I/O error. (cannot read gone.txt: No such file or directory)\n");
}

// Both sources are called same.wav and a typed path keeps just its file name under the output
// folder, so they claim the same target.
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
    // The later source in command-line order is the one refused, and the message names the shared
    // target.
    EXPECT_EQ(run.err, "pelorand: b/same.wav: Couldn't write target file. (o/same.wav is the target of an earlier "
                       "source too)\n");
    // The amplitude tells the two apart: 3000 belongs to a/same.wav, so the first result stands.
    EXPECT_EQ(ReadBytes(folders.files / "o" / "same.wav"), SingleResult(Prompt(3000), {"--format=alaw"}));
}

// Runs the same command twice with changes in between, so that the second run meets a target to
// keep, one to renew and one to create.
TEST(ManyFilesTest, UpdateSkipsWhatIsNewerThanItsSource)
{
    CaseFolders folders;
    fs::create_directories(folders.files / "lib");
    WriteBytes(folders.files / "lib" / "old.wav", Prompt(3000));
    WriteBytes(folders.files / "lib" / "new.wav", Prompt(6000));
    // The arguments serve both runs, which means that the second report goes to the same file as
    // the first.
    const std::vector<std::string> args = {"lib", "--format=alaw", "--out=o", "--update", "--report=r.csv"};
    // Everything below builds on the targets of this first run, so a failure ends the test.
    ASSERT_EQ(RunProgram(args, folders.files, folders.scratch).exitCode, 0);
    // A hand-made target newer than its source stays; a grown library adds one.
    WriteBytes(folders.files / "o" / "old.wav", ToBytes("kept"));
    // This file has no target yet, so it must be converted even though the run is an update.
    WriteBytes(folders.files / "lib" / "more.wav", Prompt(4000));
    // The changed source is newer than its target.
    WriteBytes(folders.files / "lib" / "new.wav", Prompt(7000));
    // (Later than the first run's targets whatever the clock's grain.)
    const struct timespec times[2] = {{0, UTIME_NOW}, {::time(nullptr) + 5, 0}};
    ::utimensat(AT_FDCWD, (folders.files / "lib" / "new.wav").c_str(), times, 0);

    const RunResult run = RunProgram(args, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The text "kept" is no sound at all; finding it untouched proves that the target was not
    // rewritten.
    EXPECT_EQ(ReadBytes(folders.files / "o" / "old.wav"), ToBytes("kept"));
    EXPECT_EQ(ReadBytes(folders.files / "o" / "new.wav"), SingleResult(Prompt(7000), {"--format=alaw"}));
    EXPECT_EQ(ReadBytes(folders.files / "o" / "more.wav"), SingleResult(Prompt(4000), {"--format=alaw"}));
    const auto rows = Lines(ReadText(folders.files / "r.csv"));
    // A header and three rows. The second run replaces the report of the first and also lists the
    // source it skipped.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[1].starts_with("lib/more.wav,o/more.wav,0,No error.,false,pcm,8000,1,16,")) << rows[1];
    EXPECT_TRUE(rows[2].starts_with("lib/new.wav,o/new.wav,0,No error.,false,")) << rows[2];
    // A skipped source still gets a row with code 0, and its skipped column says true. It was not
    // measured, so the 14 columns after that stay empty.
    EXPECT_EQ(rows[3], "lib/old.wav,o/old.wav,0,No error.,true,,,,,,,,,,,,,,");
}

// Covers a limit that is no number, a range with its ends the wrong way round, zero jobs and an
// empty output folder name.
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
        // Each bad value ends in the same code and the same closing line, whichever option it came
        // from.
        EXPECT_EQ(run.exitCode, CONV_NO_SOURCE);
        EXPECT_TRUE(run.err.ends_with("pelorand: nothing was done; see pelorand --help\n")) << run.err;
        // The listing is the same after each case, so neither a result nor an output folder's file
        // was written before the value was rejected.
        EXPECT_EQ(ListFiles(folders.files), before);
    }
}

}  // namespace

namespace {

// The row of `source` in a CSV report, split at its commas (the test's
// names hold none).
std::vector<std::string> CsvRow(const std::string& report, const std::string& source)
{
    // The comma after the name makes the match exact, so a source whose name merely begins the
    // same way is not taken. If no row matches, the result is empty and the callers' check for 19
    // cells fails.
    for (const std::string& line : Lines(report)) {
        if (!line.starts_with(source + ","))
            continue;
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (auto comma = line.find(','); comma != std::string::npos; comma = line.find(',', start)) {
            cells.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
        // The last cell has no comma after it and is added separately; when the line ends in a
        // comma, this is an empty cell.
        cells.push_back(line.substr(start));
        return cells;
    }
    return {};
}

// Checks the report's cells against figures that are known from how the sound was built, or that
// the program gives by another way.
TEST(ManyFilesTest, TheReportHasOneRowASourceWithTheFiguresOfTheResult)
{
    CaseFolders folders;
    fs::create_directories(folders.files / "lib");
    // 1 s of tone after 0.5 s of silence, then 0.25 s of silence.
    const Bytes prompt = StandardWave(
        1, PcmBytes([] {
            // The lengths add up to 1.75 s, which is the duration expected in the report, and the
            // two silences differ so that leading and trailing cannot be confused.
            Samples s = Silence(0.5);
            const Samples tone = Sine(10362, 997, 1.0);
            s.insert(s.end(), tone.begin(), tone.end());
            const Samples tail = Silence(0.25);
            s.insert(s.end(), tail.begin(), tail.end());
            return s;
        }()));
    WriteBytes(folders.files / "lib" / "p.wav", prompt);
    WriteBytes(folders.files / "lib" / "q.wav", ToBytes("not a sound\n"));
    const RunResult run = RunProgram({"lib", "--format=alaw", "--normalize=-26", "--out=o", "--report=r.csv"},
                                     folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, kExitNotAllFiles);
    const std::string report = ReadText(folders.files / "r.csv");
    const auto lines = Lines(report);
    // The header, then p.wav and q.wav: a source that fails has its row too.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "source,target,code,text,skipped,coding,rate,channels,bits,duration_s,active_level_dbov,activity_pct,"
              "long_term_level_dbov,peak_dbov,leading_silence_ms,trailing_silence_ms,gain_db,lowering_db,"
              "non_finite_replaced");
    const auto p = CsvRow(report, "lib/p.wav");
    ASSERT_EQ(p.size(), 19u) << lines[1];
    // These ten cells are known in advance. The coding is "pcm" with 16 bits although the result
    // is A-law, so these columns describe the source.
    EXPECT_EQ(std::vector<std::string>(p.begin(), p.begin() + 10),
              (std::vector<std::string>{"lib/p.wav", "o/p.wav", "0", "No error.", "false", "pcm", "8000", "1", "16",
                                        "1.750"}));
    // The result's level, as --level measures the file written.
    EXPECT_NEAR(std::stod(p[10]), -26.0, 0.05);
    // Measures the written file in a separate run. The report's cells are then rounded to one
    // decimal, as --level prints them, so that the two can be compared as text.
    const RunResult level = RunProgram({"o/p.wav", "--level"}, folders.files, folders.scratch);
    char figures[128];
    std::snprintf(figures, sizeof figures, "activity %.1f %%, long-term level %.1f dBov, peak %.1f dBov",
                  std::stod(p[11]), std::stod(p[12]), std::stod(p[13]));
    EXPECT_NE(level.out.find(figures), std::string::npos) << level.out << " / " << figures;
    EXPECT_NEAR(std::stod(p[14]), 500, 30);   // leading silence, ms
    EXPECT_NEAR(std::stod(p[15]), 250, 30);   // trailing silence, ms
    // The gain: from the source's own level to -26 dBov.
    const RunResult source = RunProgram({"lib/p.wav", "--level"}, folders.files, folders.scratch);
    // Steps over the 6 characters of "level " to the number behind it; stod stops at the first
    // character that is not part of the number.
    const auto at = source.out.find("level ") + 6;
    // A gain in dB is the target level less the source's own: a source at -14.7 dBov would need
    // -11.3 to reach -26.
    EXPECT_NEAR(std::stod(p[16]), -26.0 - std::stod(source.out.substr(at)), 0.2) << source.out;
    // The columns for lowering and for replaced samples have nothing to say about this source, and
    // stay empty instead of showing 0.
    EXPECT_EQ(p[17], "");
    EXPECT_EQ(p[18], "");

    const auto q = CsvRow(report, "lib/q.wav");
    // The count still comes to 19, so the quoted message in this row holds no comma that would
    // split it.
    ASSERT_EQ(q.size(), 19u);
    EXPECT_EQ(q[2], "31");
    EXPECT_NE(q[3].find("Unsupported source format. (cannot read lib/q.wav"), std::string::npos) << q[3];   // a quoted cell

    // The same run as JSON Lines: one object a line, the same columns.
    const RunResult json = RunProgram({"lib", "--level", "--report=r.jsonl"}, folders.files, folders.scratch);
    // Measuring alone also ends in the code for a partly failed run, because q.wav cannot be read.
    EXPECT_EQ(json.exitCode, kExitNotAllFiles);
    const auto rows = Lines(ReadText(folders.files / "r.jsonl"));
    // JSON Lines has no header, so there is one line for each source and one fewer than in the
    // CSV.
    ASSERT_EQ(rows.size(), 2u);
    // A value that is absent is null here where the CSV leaves its cell empty. The target is null
    // because --level writes no sound.
    EXPECT_TRUE(rows[0].starts_with("{\"source\":\"lib/p.wav\",\"target\":null,\"code\":0,\"text\":\"No error.\","
                                    "\"skipped\":false,\"coding\":\"pcm\",\"rate\":8000,\"channels\":1,\"bits\":16,"
                                    "\"duration_s\":1.750,\"active_level_dbov\":"))
        << rows[0];
    // No gain was applied in a run that just measures, so the last three columns are null.
    EXPECT_TRUE(rows[0].ends_with(",\"gain_db\":null,\"lowering_db\":null,\"non_finite_replaced\":null}")) << rows[0];
    EXPECT_TRUE(rows[1].starts_with("{\"source\":\"lib/q.wav\",\"target\":null,\"code\":31,")) << rows[1];

    // A report that cannot be written fails the run before any file is touched.
    const RunResult bad = RunProgram({"lib", "--format=alaw", "--out=o2", "--report=r.txt"}, folders.files,
                                     folders.scratch);
    EXPECT_EQ(bad.exitCode, CONV_FILE_IO);
    // The ending of the report's name selects its form, so "r.txt" leaves the program without one
    // to write.
    EXPECT_EQ(bad.err, "pelorand: r.txt: File I/O error. (the report's name must end in .csv or .jsonl)\n");
    // The missing output folder shows that the name was refused before the conversion began.
    EXPECT_FALSE(fs::exists(folders.files / "o2"));
}

TEST(ManyFilesTest, WithResampleFoldersGiveEverySoundFile)
{
    CaseFolders folders;
    fs::create_directories(folders.files / "masters" / "en");
    // Stereo at 16000 Hz and in FLAC, so this master needs resampling, mixing down and decoding
    // before it can become A-law.
    WriteSoundFile(folders.files / "masters" / "en" / "hello.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16000, 2,
                   Tone(440, 0.3, 16000, 16000, 2));
    WriteText(folders.files / "masters" / "notes.txt", "not a sound\n");
    // Without --resample a folder gives its wave files only.
    RunResult run = RunProgram({"masters", "--format=alaw", "--out=plain"}, folders.files, folders.scratch);
    // A folder that yields no source is a success with nothing to do, not an error.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // ListFiles throws when the folder does not exist, so the run must have created "plain" even
    // though it stays empty.
    EXPECT_TRUE(ListFiles(folders.files / "plain").empty());

    run = RunProgram({"masters", "--format=alaw", "--resample", "--out=o", "--report=r.csv"}, folders.files,
                     folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto out = ListFiles(folders.files / "o");
    ASSERT_EQ(out.size(), 1u);
    // The result is a wave file, so "hello.flac" becomes "hello.wav"; the text file is still not
    // taken with --resample.
    EXPECT_EQ(out.at("en/hello.wav"),
              SingleResult(ReadBytes(folders.files / "masters" / "en" / "hello.flac"), {"--format=alaw", "--resample"},
                           "one.flac", "one.wav"));
    const auto row = CsvRow(ReadText(folders.files / "r.csv"), "masters/en/hello.flac");
    ASSERT_EQ(row.size(), 19u);
    // Nine cells, from target to duration. Rate and channels are those of the master, 16000 and 2,
    // and the bits cell is empty for this coding.
    EXPECT_EQ(std::vector<std::string>(row.begin() + 1, row.begin() + 10),
              (std::vector<std::string>{"o/en/hello.wav", "0", "No error.", "false", "FLAC", "16000", "2", "",
                                        "1.000"}));
}

TEST(ManyFilesTest, TrimmingTakesEverySourceOfTheRun)
{
    CaseFolders folders;
    fs::create_directories(folders.files / "takes");
    // Builds a take with 0.5 s of tone between two silences, given in seconds.
    const auto take = [](double before, double after) {
        Samples s = Silence(before);
        const Samples tone = Sine(10362, 997, 0.5);
        s.insert(s.end(), tone.begin(), tone.end());
        const Samples tail = Silence(after);
        s.insert(s.end(), tail.begin(), tail.end());
        return StandardWave(1, PcmBytes(s));
    };
    // The two takes have their long silence at opposite ends, so figures carried over from one
    // file to the other would miss by far.
    WriteBytes(folders.files / "takes" / "a.wav", take(1.0, 0.5));
    WriteBytes(folders.files / "takes" / "b.wav", take(0.25, 2.0));
    const RunResult run = RunProgram({"takes", "--format=alaw", "--trim=100", "--out=o", "--report=r.csv"},
                                     folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string report = ReadText(folders.files / "r.csv");
    // The expected silences are in milliseconds, as in the report: 1.0 s before the tone is 1000.
    for (const auto& [name, before, after] : std::vector<std::tuple<std::string, double, double>>{
             {"a.wav", 1000, 500}, {"b.wav", 250, 2000}}) {
        SCOPED_TRACE(name);
        // The value given to --trim must act on a file in a batch as it does on a file alone.
        EXPECT_EQ(ReadBytes(folders.files / "o" / name),
                  SingleResult(ReadBytes(folders.files / "takes" / name), {"--format=alaw", "--trim=100"}));
        // The silence found before it was cut.
        const auto row = CsvRow(report, "takes/" + name);
        ASSERT_EQ(row.size(), 19u);
        // The report tells what the source held, 1000 ms for a.wav, and not what --trim=100 left.
        // The tolerance of 30 ms allows for the speech detector's steps.
        EXPECT_NEAR(std::stod(row[14]), before, 30);
        EXPECT_NEAR(std::stod(row[15]), after, 30);
    }
}

// Compares the output of one batch with the joined outputs of three single runs.
TEST(ManyFilesTest, LevelTakesFoldersAndListsInTheirOrder)
{
    CaseFolders folders;
    fs::create_directories(folders.files / "lib" / "b");
    WriteBytes(folders.files / "lib" / "b" / "z.wav", Prompt(8000));
    WriteBytes(folders.files / "lib" / "a.wav", Prompt(2000));
    WriteBytes(folders.files / "lone.wav", Prompt(4000));
    // A list may name folders as well as files; "lib" is walked when its turn comes.
    WriteText(folders.files / "list", "lone.wav\nlib\n");
    // The single runs spell the names just as the batch finds them, so the printed lines can match
    // exactly.
    const RunResult one = RunProgram({"lone.wav", "--level"}, folders.files, folders.scratch);
    const RunResult a = RunProgram({"lib/a.wav", "--level"}, folders.files, folders.scratch);
    const RunResult z = RunProgram({"lib/b/z.wav", "--level"}, folders.files, folders.scratch);
    const RunResult run = RunProgram({"--level", "--files-from=list", "--jobs=2"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // lone.wav comes first because the list says so, then lib in sorted order, a.wav before
    // b/z.wav. Two jobs must not change that order.
    EXPECT_EQ(run.out, one.out + a.out + z.out);
}

TEST(ManyFilesTest, CheckNamesEveryLimitBrokenAndByHowMuch)
{
    CaseFolders folders;
    // Active level about -14.7 dBov, peak about -10.0 dBov, 1.5 s long.
    WriteBytes(folders.files / "loud.wav", Prompt(10362));
    // The same sound in A-law. Its coarser steps shift the figures a little: the peak reads -9.89
    // dBov instead of -10.00.
    WriteBytes(folders.files / "alaw.wav", SingleResult(Prompt(10362), {"--format=alaw"}));
    // 16000 zero bytes are 8000 samples, one second in which no speech can be found.
    WriteBytes(folders.files / "silent.wav", StandardWave(1, Repeat(0, 16000)));
    WriteBytes(folders.files / "text.wav", ToBytes("not a sound\n"));
    struct CheckCase {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    };
    // The figures follow from the sound: a level of -14.71 is 5.29 dB above -20, a peak of -10.00
    // is 2.00 dB above -12, and 1.50 s is 0.25 s over 1.25 s. One file's broken limits are joined
    // in one line. Broken limits give kExitNotAllFiles even for a single file, while a lone file
    // that cannot be read keeps its own code.
    const std::vector<CheckCase> cases = {
        {{"loud.wav", "--check", "--peak-max=-1", "--level-range=-30:-10", "--length-max=2"}, 0, ""},
        {{"loud.wav", "--check", "--expect=alaw"}, kExitNotAllFiles,
         "pelorand: loud.wav: Limits broken. (coding linear PCM, expected A-law)\n"},
        {{"loud.wav", "alaw.wav", "--check", "--expect=alaw", "--peak-max=-12", "--level-range=-26:-20",
          "--length-max=1.25s"},
         kExitNotAllFiles,
         "pelorand: loud.wav: Limits broken. (coding linear PCM, expected A-law; active speech level -14.71 dBov is "
         "5.29 dB above -20.00 dBov; peak -10.00 dBov is 2.00 dB above -12.00 dBov; length 1.50 s is 0.25 s over "
         "1.25 s)\n"
         "pelorand: alaw.wav: Limits broken. (active speech level -14.70 dBov is 5.30 dB above -20.00 dBov; peak "
         "-9.89 dBov is 2.11 dB above -12.00 dBov; length 1.50 s is 0.25 s over 1.25 s)\n"},
        {{"silent.wav", "--check", "--level-range=-30:-20"}, kExitNotAllFiles,
         "pelorand: silent.wav: Limits broken. (no active speech, expected a level of -30.00 to -20.00 dBov)\n"},
        // A file that cannot be measured never passes, and keeps its code alone.
        {{"text.wav", "--check", "--peak-max=0"}, CONV_BAD_SOURCE_FORMAT,
         "pelorand: text.wav: Unsupported source format. (cannot read text.wav: not a RIFF \"WAVE\" file)\n"},
        {{"--check", "--peak-max=0"}, CONV_NO_SOURCE, "pelorand: --check: No source file.\n"},
        {{"loud.wav", "missing.wav", "text.wav", "--check"}, kExitNotAllFiles,
         "pelorand: missing.wav: Source file doesn't exist.\n"
         "pelorand: text.wav: Unsupported source format. (cannot read text.wav: not a RIFF \"WAVE\" file)\n"},
    };
    const auto before = ListFiles(folders.files);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const RunResult run = RunProgram(c.args, folders.files, folders.scratch);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
    }
    // Checked once after the whole set of cases: a check reads its files and writes nothing beside
    // them.
    EXPECT_EQ(ListFiles(folders.files), before);
}

}  // namespace

namespace {

// The program's standard output may hold zero bytes; copying by range keeps them, where a C string
// would end at the first.
Bytes AsBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

TEST(StandardStreamsTest, DashReadsStandardInputAndWritesStandardOutput)
{
    // The sources lie in the folder under plain names, and "raw" has no extension, so an import
    // from it has to learn the law in another way.
    CaseFolders folders;
    const Bytes pcm = Prompt(5000);
    const Bytes alaw = SingleResult(pcm, {"--format=alaw"});
    const Bytes ulaw = SingleResult(pcm, {"--format=ulaw"});
    WriteBytes(folders.files / "in.wav", pcm);
    WriteBytes(folders.files / "a.wav", alaw);
    WriteBytes(folders.files / "raw", {0x01, 0xAB, 0x7F});
    WriteBytes(folders.files / "empty", {});
    // The expected bytes come from the single-file road, so a stream must carry exactly what a
    // file would have held.
    struct StreamCase {
        std::vector<std::string> args;
        std::string input;   // a file of the case's folder, or none
        Bytes out;
    };
    // A dash in first place reads, one in second place writes, and a lone dash does both. The last
    // two cases feed the same raw bytes: --law=ulaw selects mu-law, and without the option the
    // result is that of an .alw file.
    const std::vector<StreamCase> cases = {
        {{"-", "--format=alaw"}, "in.wav", alaw},
        {{"in.wav", "-", "--format=ulaw"}, "", ulaw},
        {{"-", "-", "--format=pcm"}, "a.wav", SingleResult(alaw, {"--format=pcm"})},
        {{"a.wav", "-", "--export"}, "", SingleResult(alaw, {"--export"}, "one.wav", "one.alw")},
        {{"-", "--import", "--law=ulaw"}, "raw", SingleResult({0x01, 0xAB, 0x7F}, {"--import"}, "one.ulw", "one.wav")},
        {{"-", "--import"}, "raw", SingleResult({0x01, 0xAB, 0x7F}, {"--import"}, "one.alw", "one.wav")},
    };
    const auto before = ListFiles(folders.files);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
        // An empty path means that the case supplies no standard input.
        const RunResult run = RunProgram(c.args, folders.files, folders.scratch, {}, ProgramCopy(),
                                         c.input.empty() ? fs::path() : folders.files / c.input);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // With the sound on standard output, this checks that nothing is said on standard error
        // either.
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(AsBytes(run.out), c.out);
        // The result went to the stream, so the folder must look as it did before.
        EXPECT_EQ(ListFiles(folders.files), before);
        // Working copies made for the streams must be gone by the time the program ends.
        EXPECT_TRUE(fs::is_empty(folders.scratch / "tmp"));
    }

    // Standard input into a named target.
    RunResult run = RunProgram({"-", "out.wav", "--format=alaw"}, folders.files, folders.scratch, {}, ProgramCopy(),
                               folders.files / "in.wav");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadBytes(folders.files / "out.wav"), alaw);

    // What fails says standard input, never the temporary file's name.
    run = RunProgram({"-", "--format=alaw"}, folders.files, folders.scratch, {}, ProgramCopy(),
                     folders.files / "empty");
    // An empty input ends in the same code as the unreadable wave file of the folder test above.
    EXPECT_EQ(run.exitCode, CONV_NO_MEMORY);
    // Nothing may reach the output when the conversion fails, or a following program in a pipe
    // would take it for sound.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "pelorand: -: Memory allocation error. (cannot read standard input: the file is empty)\n");
    EXPECT_TRUE(fs::is_empty(folders.scratch / "tmp"));
}

}  // namespace

namespace {

// Runs the program with its standard output and error on a terminal; what
// the terminal showed, and the exit code.
std::pair<int, std::string> RunOnTerminal(const std::vector<std::string>& args, const fs::path& cwd)
{
    // The strings must stay put while argv points into them, so the line is completed before the
    // pointers are collected.
    std::vector<std::string> line{ProgramCopy().string()};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : line)
        argv.push_back(arg.data());
    // The closing null pointer tells execv where the arguments end.
    argv.push_back(nullptr);
    int terminal = -1;
    // The child gets the new terminal as its standard input, output and error; the parent reads
    // and writes the other end through this descriptor.
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // The child runs nothing of the test framework. If the folder or the program cannot be
        // reached it leaves through _exit, which skips the parent's exit handlers and unwritten
        // buffers, and 127 becomes the code the test sees.
        if (::chdir(cwd.c_str()) == 0)
            ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::string shown;
    char buffer[4096];
    // Reads until the child's side is closed, which Linux reports as an error rather than as an
    // end of file; both end the loop. Reading has to come before waiting, since a child that fills
    // the terminal's buffer would block and not finish.
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(n));
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and is reported as -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, shown};
}

// Looks at the raw characters a terminal receives, since the progress line is redrawn with control
// codes.
TEST(ProgressLineTest, ATerminalSeesOneLineUpdatedInPlace)
{
    CaseFolders folders;
    fs::create_directories(folders.files / "lib");
    for (int i = 0; i < 3; ++i)
        WriteBytes(folders.files / "lib" / ("p" + std::to_string(i) + ".wav"), Prompt(3000 + 1000 * i));
    // The one bad file makes the failed count visible and puts an error message in the middle of
    // the progress display.
    WriteBytes(folders.files / "lib" / "q.wav", ToBytes("not a sound\n"));
    const auto [code, shown] = RunOnTerminal({"lib", "--format=alaw", "--out=o"}, folders.files);
    EXPECT_EQ(code, kExitNotAllFiles);
    // The last state drawn, then the line cleared away at the end; the
    // failure's own line stands on a line of its own.
    EXPECT_NE(shown.find("\r4 of 4 files, 1 failed, "), std::string::npos) << shown;
    // A carriage return and the code that erases to the end of the line: the display is wiped and
    // the prompt of the shell starts on a clean line.
    EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
    // The same wipe comes directly before the error message, so no remains of the progress text
    // stand in front of it.
    EXPECT_NE(shown.find("\r\x1b[Kpelorand: lib/q.wav: "), std::string::npos) << shown;

    // One file, even on the road of many (a report), shows no progress.
    const auto [single, quiet] = RunOnTerminal({"lib/p0.wav", "--format=alaw", "--out=o2", "--report=r.csv"},
                                               folders.files);
    EXPECT_EQ(single, 0);
    // Nothing at all is shown, not even the wiping code, when the run has a single source and
    // succeeds.
    EXPECT_EQ(quiet, "");
}

}  // namespace
