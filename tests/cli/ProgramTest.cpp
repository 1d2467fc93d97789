// The real program from the shell, with no display: the batch cases, the
// error line, --help, --version and the server start. It runs a copy of the
// program that has its resampling module but no window module beside it, so
// any attempt to reach the window toolkit on these roads would fail visibly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "ProgramRun.h"
#include "RoadCases.h"
#include "app/BatchRun.h"
#include "app/PelorandCommandLineInfo.h"
#include "app/Version.h"
#include "core/Conversions.h"
#include "core/SoundFiles.h"
#include "core/SpeechLevelFiles.h"
#include "tests/support/Faults.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TestSignals.h"
#include "tests/support/WaveForms.h"

#include <sndfile.h>
#include <cmath>

// Runs the built program as a child process and checks its exit code, its two output streams and
// the files it leaves behind. A test fills a fresh CaseFolders, calls RunProgram and compares the
// returned RunResult and the folder with what it expects. RunProgram is SpawnProgram followed by
// WaitForProgram; the signal test calls the two halves itself so that it can act while the child
// is still running. The streams travel through files in the scratch folder, which the next run in
// that folder overwrites, so a run must be waited for before another starts there.
extern char** environ;

namespace {

std::string TypedSource(const std::vector<std::string>& args)
{
    // Uses the program's own parser, so switches before the file name are skipped and the name
    // comes back as typed, untrimmed, which is the form the error line is compared with.
    return ParseCommandLine(args).m_strFileName;
}

// Carries no state of its own. The cases come from RoadCases() through the INSTANTIATE line below,
// so a new case is added to that table and not here.
class ProgramTableTest : public ::testing::TestWithParam<RoadCase> {};

TEST_P(ProgramTableTest, EndsWithTheResultCode)
{
    const RoadCase& c = GetParam();
    CaseFolders folders;
    // The folder is prepared before the arguments are expanded and the program runs in it, so
    // plain file names in a case refer to the files just made.
    PrepareFolder(c, folders.files);
    const auto args = ExpandArgs(c, folders.files);

    const RunResult run = RunProgram(args, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(ListFiles(folders.files), ExpectedFiles(c));
    EXPECT_EQ(run.out, "");
    if (c.exitCode == CONV_OK) {
        EXPECT_EQ(run.err, "");
    } else {
        // One line: the result code's text, then what failed (see below).
        EXPECT_TRUE(run.err.starts_with("pelorand: " + TypedSource(args) + ": " +
                                        GetLevelErrorText(c.exitCode)))
            << run.err;
        // The first newline must also be the last character, which proves there is exactly one
        // line. For an empty text both sides would equal npos, so it is the starts_with check
        // above that rules out a missing message.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

// The last argument names each test after its case. GoogleTest needs these names to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ProgramTableTest, ::testing::ValuesIn(RoadCases()),
                         [](const auto& info) { return info.param.name; });

// Starts that end before any road: nothing is converted, nothing is written.
TEST(ProgramInfoTest, HelpVersionAndServerStart)
{
    struct InfoCase {
        std::vector<std::string> args;
        std::string out;   // expected standard output; "Usage:" stands for the usage text
    };
    const std::vector<InfoCase> cases = {
        {{"--help"}, "Usage:"},
        {{"a.wav", "--format=alaw", "-HELP"}, "Usage:"},
        {{"--version"}, std::string(kPelorandVersionText) + "\n"},
        {{"--embedding", "a.wav", "--import"}, ""},
        {{"a.wav", "/Automation", "/format:ulaw"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        CaseFolders folders;
        WriteBytes(folders.files / "a.wav", PlainPcmWave(Repeat(0, 4)));
        const auto before = ListFiles(folders.files);

        const RunResult run = RunProgram(c.args, folders.files, folders.scratch);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        if (c.out == "Usage:") {
            EXPECT_TRUE(run.out.starts_with("Usage: pelorand")) << run.out;
            for (const char* word : {"--import", "--export", "--format=alaw|ulaw|pcm", "--version",
                                     "--normalize=LEVEL", "--normalize=max", "--trim[=MS]", "--level"})
                EXPECT_NE(run.out.find(word), std::string::npos) << word;
            for (int code : {0, 1, 11, 20, 21, 24, 31, 32, 33, 34, 35, 40, 41, 42})
                EXPECT_NE(run.out.find(GetLevelErrorText(code)), std::string::npos) << code;
            // The window's own failures, with codes no conversion uses.
            EXPECT_NE(run.out.find("   2  The window part cannot be loaded."), std::string::npos);
            EXPECT_NE(run.out.find("   3  The window cannot open a display."), std::string::npos);
        } else {
            EXPECT_EQ(run.out, c.out);
        }
        EXPECT_EQ(ListFiles(folders.files), before);
    }
}

// Recordings made elsewhere become 8000 Hz A-law prompts with --resample
// (lowered, and said so, when they would clip); without it the convert
// road's codes stay.
TEST(ProgramTelephoneTest, OtherSoundFilesBecomePrompts)
{
    struct Case {
        const char* name;
        const char* file;
        int format, rate, channels;
        double amplitude;
        std::vector<std::string> args;
        int exitCode;
        const char* prompt;   // the file that must become an A-law prompt; nullptr: none
        std::string err;
        double seconds = 0.5;
        bool cutInHalf = false;   // the source's second half of bytes missing
    };
    const std::vector<Case> cases = {
        {"FLAC", "studio.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, 0.5,
         {"studio.flac", "prompt.wav", "--format=alaw", "--resample"}, 0, "prompt.wav", ""},
        {"48 kHz stereo float wave", "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, 0.5,
         {"float.wav", "Prompt.WAV", "/FORMAT:ALAW", "/resa"}, 0, "Prompt.WAV", ""},
        {"extensible 24-bit wave", "x24.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 44100, 2, 0.5,
         {"-format:alaw", "x24.wav", "p.wav", "--telephone-band"}, 0, "p.wav", ""},
        {"in place beside the source", "studio.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 44100, 1, 0.5,
         {"studio.flac", "--format=alaw", "--resample"}, 0, "studio.wav", ""},
        {"too loud", "loud.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, 1.2,
         {"loud.wav", "p.wav", "--format=alaw", "--resample"}, 0, "p.wav",
         "pelorand: loud.wav: lowered by 1.7 dB so that it does not clip\n"},
        {"FLAC without the switch", "studio.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, 0.5,
         {"studio.flac", "prompt.wav", "--format=alaw"}, 33, nullptr,
         std::string("pelorand: studio.flac: ") + GetConvertErrorText(33) +
             " (the source must be a .wav file)\n"},
        // The wave reader accepts G.711 at any rate; with the switch it is resampled.
        {"A-law wave at 44.1 kHz stereo", "alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 44100, 2, 0.5,
         {"alaw.wav", "p.wav", "--format=alaw", "--resample"}, 0, "p.wav", ""},
        {"float wave without sound", "empty.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, 0.5,
         {"empty.wav", "p.wav", "--format=alaw", "--resample"}, 11, nullptr,
         std::string("pelorand: empty.wav: ") + GetConvertErrorText(11) +
             " (cannot read empty.wav: no sound in the file)\n", 0},
        {"float wave cut short", "cut.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, 0.5,
         {"cut.wav", "p.wav", "--format=alaw", "--resample"}, 11, nullptr,
         std::string("pelorand: cut.wav: ") + GetConvertErrorText(11) +
             " (cannot read cut.wav: the \"data\" chunk runs past the end of the file)\n",
         0.5, true},
        {"FLAC cut short", "cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, 0.5,
         {"cut.flac", "p.wav", "--format=alaw", "--resample"}, 23, nullptr,
         std::string("pelorand: cut.flac: ") + GetConvertErrorText(23) +
             " (cannot read cut.flac: its sound cannot be decoded to its end (the file is damaged or cut short))\n",
         0.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaseFolders folders;
        const auto frames = static_cast<std::size_t>(c.seconds * c.rate);
        test_support::WriteSoundFile(folders.files / c.file, c.format, c.rate, c.channels,
                                     test_support::Tone(1000, c.amplitude, c.rate, frames, c.channels));
        if (c.cutInHalf)
            std::filesystem::resize_file(folders.files / c.file, std::filesystem::file_size(folders.files / c.file) / 2);
        const Bytes source = ReadBytes(folders.files / c.file);

        const RunResult run = RunProgram(c.args, folders.files, folders.scratch);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(ReadBytes(folders.files / c.file), source);
        EXPECT_EQ(ListFiles(folders.files).size(), c.prompt ? 2u : 1u);
        EXPECT_TRUE(std::filesystem::is_empty(folders.scratch / "tmp"));
        if (!c.prompt) continue;
        const auto prompt = folders.files / c.prompt;
        EXPECT_EQ(ReadWaveFormat(prompt), WAVE_FORMAT_ALAW);
        const auto sound = test_support::ReadSoundFile(prompt);
        EXPECT_EQ(sound.rate, 8000);
        EXPECT_EQ(sound.channels, 1);
        EXPECT_EQ(sound.samples.size(), static_cast<std::size_t>(c.seconds * 8000));
        const double level = std::min(c.amplitude, 32765.0 / 32768);
        const auto fit = test_support::FitTone(sound.samples, 1000, 8000, 200);
        EXPECT_NEAR(20 * std::log10(fit.amplitude / (level * 32768)), 0, 0.3);
    }
}

// --telephone-band limits every source to 300-3400 Hz, also a wave file the
// wave reader takes as it is.
// A sample that is no number is silence, named in one line; the rest of
// the sound comes through (the band limit would have carried it to the end).
TEST(ProgramTelephoneTest, SamplesThatAreNoNumbersAreNamedOnce)
{
    CaseFolders folders;
    std::vector<float> samples = test_support::Tone(1000, 0.5, 48000, 24000);
    samples[4800] = std::numeric_limits<float>::quiet_NaN();
    samples[4801] = std::numeric_limits<float>::infinity();
    test_support::WriteSoundFile(folders.files / "nan.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, samples);
    const RunResult run =
        RunProgram({"nan.wav", "p.wav", "--format=alaw", "--telephone-band"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "pelorand: warning: nan.wav: 2 samples that were no numbers (NaN or infinite) became "
                       "silence, the first at 0.100 s\n");
    const auto copy = test_support::ReadSoundFile(folders.files / "p.wav");
    ASSERT_EQ(copy.samples.size(), 4000u);
    const auto fit = test_support::FitTone({copy.samples.begin() + 2000, copy.samples.end()}, 1000, 8000, 200);
    EXPECT_NEAR(fit.amplitude / (0.5 * 32768), 1.0, 0.05);
}

// --telephone-band limits every source to 300-3400 Hz, also a wave file the
// wave reader takes as it is.
TEST(ProgramTelephoneTest, TheBandLimitAppliesToEverySource)
{
    struct Case {
        const char* name;
        int format, rate;
        const char* switchText;
        double levelDb;   // of a 100 Hz tone in the prompt, against the source
    };
    // A negative levelDb is an upper bound and 0 means unchanged. The last case is the control:
    // without the band switch the 100 Hz tone must pass, which shows that the drop in the first
    // two comes from the band limit and not from the A-law coding.
    const Case cases[] = {
        {"8000 Hz PCM wave", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, "--telephone-band", -30},
        {"48 kHz float wave", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, "--telephone-band", -30},
        {"8000 Hz PCM wave, no band limit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, "--resample", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaseFolders folders;
        const auto source = folders.files / "hum.wav";
        // Passing the rate as the frame count makes one second of sound, hence the 8000 samples
        // expected in the prompt.
        test_support::WriteSoundFile(source, c.format, c.rate, 1, test_support::Tone(100, 0.5, c.rate, c.rate));
        // Guards the point of the table: one source must be readable by the wave reader and one
        // not, or both cases would take the same way through the program.
        ASSERT_EQ(ReadWaveFormat(source) != 0, c.rate == 8000);   // the wave reader takes the 8000 Hz ones
        const RunResult run = RunProgram({"hum.wav", "p.wav", "--format=alaw", c.switchText}, folders.files,
                                         folders.scratch);
        ASSERT_EQ(run.exitCode, 0);
        const auto sound = test_support::ReadSoundFile(folders.files / "p.wav");
        ASSERT_EQ(sound.samples.size(), 8000u);
        // The fitted amplitude is set against the source's 16384. At -30 dB it has to be below
        // about 518.
        const double level = 20 * std::log10(test_support::FitTone(sound.samples, 100, 8000, 1000).amplitude /
                                              (0.5 * 32768));
        if (c.levelDb < 0)
            EXPECT_LT(level, c.levelDb);
        else
            EXPECT_NEAR(level, 0, 0.3);
    }
}

// The error line says after the result code's text which file failed and
// why; warnings say what was done as asked but may not be what was meant.
TEST(ProgramLinesTest, SayWhatFailedAndWhere)
{
    struct LineCase {
        std::vector<std::string> args;
        std::vector<FileContents> before;
        int exitCode;
        std::string err;
    };
    const Bytes aLaw = StandardWave(6, {0xD5, 0x55});
    Bytes cut = StandardWave(1, Repeat(0, 8));
    cut.resize(cut.size() - 4);
    const Bytes streamed = test_support::WithSizeFields(StandardWave(1, Repeat(0, 8)), 0xFFFFFFFF, 0xFFFFFFFF);
    const std::vector<LineCase> cases = {
        {{"empty.wav", "--format=alaw"}, {{"empty.wav", {}}}, 11,
         "pelorand: empty.wav: Memory allocation error. (cannot read empty.wav: the file is empty)\n"},
        {{"junk.wav", "--format=alaw"}, {{"junk.wav", ToBytes("not a sound\n")}}, 11,
         "pelorand: junk.wav: Memory allocation error. (cannot read junk.wav: not a RIFF \"WAVE\" file)\n"},
        {{"cut.wav", "out.wav", "--format=alaw"}, {{"cut.wav", cut}}, 11,
         "pelorand: cut.wav: Memory allocation error. (cannot read cut.wav: the \"data\" chunk runs "
         "past the end of the file)\n"},
        {{"a.wav", "nodir/out.wav", "--format=pcm"}, {{"a.wav", aLaw}}, 20,
         "pelorand: a.wav: File I/O error. (cannot write nodir/out.wav: No such file or directory)\n"},
        {{"a.wav", "ro.wav", "--format=pcm"}, {{"a.wav", aLaw}, {"ro.wav", {1}}}, 20,
         "pelorand: a.wav: File I/O error. (cannot write ro.wav: Permission denied)\n"},
        {{"x.wav", "--import"}, {{"x.wav", aLaw}}, 34,
         "pelorand: x.wav: Unsupported target type. (the target x.wav is the source itself)\n"},
        {{"a.wav", "nodir/b.alw", "--export"}, {{"a.wav", aLaw}}, 24,
         "pelorand: a.wav: Couldn't write target file. (cannot write nodir/b.alw: No such file or "
         "directory)\n"},
        {{"t.wav", "--export"}, {{"t.wav", ToBytes("text")}}, 31,
         "pelorand: t.wav: Unsupported source format. (cannot read t.wav: not a RIFF \"WAVE\" file)\n"},
        {{"e.ulw", "--import"}, {{"e.ulw", {}}}, 11,
         "pelorand: e.ulw: Memory allocation error. (cannot read e.ulw: the file is empty)\n"},
        // A raw name of the other law is written as asked, with a warning.
        {{"a.wav", "out.ulw", "--export"}, {{"a.wav", aLaw}}, 0,
         "pelorand: warning: out.ulw: the sound is A-law but the name says mu-law; importing it "
         "back reads it as mu-law\n"},
        {{"m.wav", "OUT.ALW", "--export"}, {{"m.wav", StandardWave(7, {0xFF})}}, 0,
         "pelorand: warning: OUT.ALW: the sound is mu-law but the name says A-law; importing it "
         "back reads it as A-law\n"},
        // Every road names the file and the reason.
        {{"cut.wav", "--level"}, {{"cut.wav", cut}}, 11,
         "pelorand: cut.wav: Memory allocation error. (cannot read cut.wav: the \"data\" chunk runs "
         "past the end of the file)\n"},
        {{"cut.wav", "out.wav", "--normalize=-26"}, {{"cut.wav", cut}}, 11,
         "pelorand: cut.wav: Memory allocation error. (cannot read cut.wav: the \"data\" chunk runs "
         "past the end of the file)\n"},
        {{"cut.wav", "out.wav", "--format=alaw", "--telephone-band"}, {{"cut.wav", cut}}, 11,
         "pelorand: cut.wav: Memory allocation error. (cannot read cut.wav: the \"data\" chunk runs "
         "past the end of the file)\n"},
        // No warning about the law of a sound that is neither, nor of a file not written.
        {{"cut.wav", "out.alw", "--export"}, {{"cut.wav", cut}}, 11,
         "pelorand: cut.wav: Memory allocation error. (cannot read cut.wav: the \"data\" chunk runs "
         "past the end of the file)\n"},
        // A size its writer left at 0xFFFFFFFF (or 0): read to the end, said once.
        {{"s.wav", "out.wav", "--format=alaw"}, {{"s.wav", streamed}}, 0,
         "pelorand: warning: s.wav: " + std::string(kReadToEndOfFile) + "\n"},
        {{"s.wav", "--level"}, {{"s.wav", streamed}}, 0,
         "pelorand: warning: s.wav: " + std::string(kReadToEndOfFile) + "\n"},
        {{"s.wav", "t.wav", "--level"}, {{"s.wav", streamed}, {"t.wav", streamed}}, 0,
         "pelorand: warning: s.wav: " + std::string(kReadToEndOfFile) + "\npelorand: warning: t.wav: " +
             kReadToEndOfFile + "\n"},
        // Ignored switches are named; the run goes on without them.
        {{"a.wav", "--bogus", "--export"}, {{"a.wav", aLaw}}, 0,
         "pelorand: warning: ignored --bogus: unknown switch\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        CaseFolders folders;
        for (const auto& file : c.before)
            WriteBytes(folders.files / file.name, file.bytes);
        if (std::filesystem::exists(folders.files / "ro.wav"))
            std::filesystem::permissions(folders.files / "ro.wav", std::filesystem::perms::owner_read);
        const RunResult run = RunProgram(c.args, folders.files, folders.scratch);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
    }
}

// What is not a file is named as what it is; a line break in a name is
// escaped, so the line stays one; a full temporary folder is named.
TEST(ProgramLinesTest, NamesWhatFailedInOneLine)
{
    CaseFolders folders;
    ASSERT_EQ(::mkfifo((folders.files / "pipe.alw").c_str(), 0600), 0);
    RunResult run = RunProgram({"pipe.alw", "--import"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 11);
    EXPECT_EQ(run.err, "pelorand: pipe.alw: Memory allocation error. (cannot read pipe.alw: it is a named pipe, "
                       "not a file)\n");

    WriteBytes(folders.files / "two\nlines.alw", Repeat(0xAB, 4));
    run = RunProgram({"two\nlines.alw", "nodir/out.wav", "--import"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 20);
    EXPECT_EQ(run.err, "pelorand: \"two\\nlines.alw\": File I/O error. (cannot write nodir/out.wav: No such file "
                       "or directory)\n");
    WriteBytes(folders.files / "cut\n.wav", Repeat(0, 3));
    run = RunProgram({"cut\n.wav", "--level"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 31);
    EXPECT_EQ(run.err, "pelorand: \"cut\\n.wav\": Unsupported source format. (cannot read \"cut\\n.wav\": not a "
                       "RIFF \"WAVE\" file)\n");

    // A file that holds less than its size says, as one that shrinks under
    // the run does: the kernel's attribute files say 4096 bytes and hold a few.
    const std::filesystem::path shrinking = "/sys/kernel/uevent_seqnum";
    std::error_code ec;
    if (std::filesystem::file_size(shrinking, ec) > 64 && !ec) {
        std::filesystem::create_symlink(shrinking, folders.files / "shrinking.alw");
        run = RunProgram({"shrinking.alw", "--import"}, folders.files, folders.scratch);
        EXPECT_EQ(run.exitCode, 11);
        EXPECT_EQ(run.err, "pelorand: shrinking.alw: Memory allocation error. (cannot read shrinking.alw: the file "
                           "ends early)\n");
        EXPECT_FALSE(std::filesystem::exists(folders.files / "shrinking.wav"));
    }

    test_support::FaultFolder full(test_support::Fault::FullDisk);
    if (!full.Available())
        GTEST_SKIP() << "a full file system needs root";
    full.Arm();
    test_support::WriteSoundFile(folders.files / "long.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1,
                                 test_support::Tone(1000, 0.5, 48000, 5 * 48000));
    run = RunProgram({"long.wav", "p.wav", "--format=alaw", "--resample"}, folders.files, folders.scratch,
                     {"env", "TMPDIR=" + full.Path().string()});
    EXPECT_EQ(run.exitCode, 20);
    EXPECT_EQ(run.err, "pelorand: long.wav: File I/O error. (cannot write a scratch file in " + full.Path().string() +
                           " (TMPDIR): No space left on device)\n");
    EXPECT_FALSE(std::filesystem::exists(folders.files / "p.wav"));
}

// Tone bursts (1 s on, 1 s off) whose figures follow from the method's rules.
Bytes Prompt()
{
    using namespace test_support;
    // 10362 of 32768 is a peak of -10.0 dBov. A sine's mean power lies 3 dB lower, and half the
    // time being silent takes off another 3 dB, which gives the long-term level of -16.0 dBov
    // expected below.
    return PcmBytes(Bursts(Sine(10362, 997, 1.0), Silence(1.0), 5));
}

// The active level printed in a --level line.
double ActiveLevelIn(const std::string& line)
{
    const std::string lead = "active speech level ";
    const auto at = line.find(lead);
    // stod stops at the first character that is not part of the number, so "-14.1 dBov" gives
    // -14.1. A line without the phrase gives 0.0, which is far from the levels the callers expect
    // and fails their checks.
    return at == std::string::npos ? 0.0 : std::stod(line.substr(at + lead.size()));
}

TEST(ProgramLevelTest, PrintsOneLineForEveryFile)
{
    CaseFolders folders;
    WriteBytes(folders.files / "prompt.wav", StandardWave(1, Prompt()));
    WriteBytes(folders.files / "zero.wav", StandardWave(1, Repeat(0, 1600)));
    WriteBytes(folders.files / "text.wav", ToBytes("not a sound\n"));
    const auto before = ListFiles(folders.files);

    const RunResult run = RunProgram(
        {"prompt.wav", "--LEVEL", "missing.wav", "zero.wav", "text.wav"}, folders.files,
        folders.scratch);
    EXPECT_EQ(run.exitCode, kExitNotAllFiles);
    EXPECT_EQ(run.out,
              "prompt.wav: active speech level -14.1 dBov, activity 63.9 %, long-term level -16.0 dBov, "
              "peak -10.0 dBov\n"
              "zero.wav: no active speech, activity 0.0 %, long-term level -inf dBov, peak -inf dBov\n");
    EXPECT_EQ(run.err,
              "pelorand: missing.wav: Source file doesn't exist.\n"
              "pelorand: text.wav: Unsupported source format. (cannot read text.wav: not a RIFF \"WAVE\" file)\n");
    EXPECT_EQ(ListFiles(folders.files), before);

    EXPECT_EQ(RunProgram({"--level"}, folders.files, folders.scratch).exitCode, CONV_NO_SOURCE);
}

TEST(ProgramLevelTest, NormalizesOrRefusesToClip)
{
    CaseFolders folders;
    const Bytes prompt = StandardWave(1, Prompt());
    WriteBytes(folders.files / "prompt.wav", prompt);
    // Measures with the program's own --level, so these checks depend on the figures tested above.
    // The call reuses the scratch folder, which is fine because an earlier RunResult already holds
    // its texts in memory.
    const auto levelOf = [&](const std::string& name) {
        const RunResult run = RunProgram({name, "--level"}, folders.files, folders.scratch);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    };

    RunResult run = RunProgram({"prompt.wav", "out.wav", "--format=alaw", "--normalize=-26"}, folders.files,
                               folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    // In a wave file whose first chunk is "fmt ", 12 bytes of RIFF header and 8 of chunk header
    // come before the format tag, so its low byte is at offset 20. at() throws if the file is
    // shorter.
    EXPECT_EQ(ReadBytes(folders.files / "out.wav").at(20), 6);   // A-law
    EXPECT_NEAR(ActiveLevelIn(levelOf("out.wav")), -26.0, 0.1);
    EXPECT_EQ(ReadBytes(folders.files / "prompt.wav"), prompt);

    // As loud as it goes, in place, keeping the coding.
    run = RunProgram({"out.wav", "/NORMALIZE:max"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The prompt's peak of -10.0 dBov leaves 10 dB of room, so the highest active level is -14.1 +
    // 10.0 = -4.1 dBov. Having been set to -26 before does not change that, as peak and level move
    // together.
    EXPECT_NEAR(ActiveLevelIn(levelOf("out.wav")), -4.1, 0.2);
    EXPECT_EQ(ReadBytes(folders.files / "out.wav").at(20), 6);

    // Going from -14.1 to -3 needs 11.1 dB, but only 10 dB are free. The program must refuse and
    // name the limit instead of delivering a lower level than asked.
    run = RunProgram({"prompt.wav", "loud.wav", "--normalize=-3"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, LEVEL_WOULD_CLIP);
    EXPECT_EQ(run.err,
              "pelorand: prompt.wav: The sound would clip at that level. (the highest level without "
              "clipping is -4.1 dBov)\n");
    EXPECT_FALSE(std::filesystem::exists(folders.files / "loud.wav"));

    // A recording made elsewhere: made a telephone copy first, then set.
    test_support::WriteSoundFile(folders.files / "studio.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2,
                                 test_support::Tone(997, 0.5, 48000, 48000, 2));
    run = RunProgram({"studio.flac", "studio.wav", "--format=ulaw", "--resample", "--normalize=-26"},
                     folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadWaveFormat(folders.files / "studio.wav"), WAVE_FORMAT_MULAW);
    EXPECT_NEAR(ActiveLevelIn(levelOf("studio.wav")), -26.0, 0.1);
    EXPECT_TRUE(std::filesystem::is_empty(folders.scratch / "tmp"));
    // A missing prompt.wav counts as empty and so differs from the expected bytes. The test then
    // reports a failed comparison without trying to read the file.
    EXPECT_EQ(std::filesystem::exists(folders.files / "prompt.wav") ? ReadBytes(folders.files / "prompt.wav")
                                                                   : Bytes{},
              prompt);
}

// Samples of a wave file in the layout the program writes (58-byte header).
std::size_t SamplesIn(const Bytes& file)
{
    const std::size_t data = file.size() < 58 ? 0 : file[54] | file[55] << 8 | file[56] << 16 | file[57] << 24;
    return file.at(20) == 1 ? data / 2 : data;
}

TEST(ProgramTrimTest, CutsTheSilenceAroundTheSpeech)
{
    using namespace test_support;
    CaseFolders folders;
    // 1.5 s of silence, 3 s of tone bursts ending in a burst, 2 s of silence.
    Samples take = Silence(1.5);
    const Samples speech = Bursts(Sine(3000, 997, 0.5), Silence(0.5), 3);
    take.insert(take.end(), speech.begin(), speech.end() - 4000);
    const Samples after = Silence(2.0);
    take.insert(take.end(), after.begin(), after.end());
    const Bytes source = StandardWave(1, PcmBytes(take));
    WriteBytes(folders.files / "take.wav", source);
    const std::size_t speechSamples = speech.size() - 4000;

    struct Case {
        std::vector<std::string> args;
        std::size_t kept;   // samples
        int tag;
    };
    const std::vector<Case> cases = {
        {{"take.wav", "out.wav", "--trim"}, speechSamples + 2 * 1600, 1},
        {{"take.wav", "out.wav", "/trim:500", "--format=ulaw"}, speechSamples + 2 * 4000, 7},
        {{"take.wav", "out.wav", "--trim=0", "--format=alaw", "--normalize=-26"}, speechSamples, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.at(2));
        const RunResult run = RunProgram(c.args, folders.files, folders.scratch);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        const Bytes out = ReadBytes(folders.files / "out.wav");
        ASSERT_GT(out.size(), 58u);
        EXPECT_EQ(out.at(20), c.tag);
        EXPECT_NEAR(static_cast<double>(SamplesIn(out)), static_cast<double>(c.kept), 8.0);
        EXPECT_EQ(ReadBytes(folders.files / "take.wav"), source);
    }
    // After trimming, the level is set on what is left.
    const RunResult level = RunProgram({"out.wav", "--level"}, folders.files, folders.scratch);
    EXPECT_NEAR(ActiveLevelIn(level.out), -26.0, 0.1);

    // A recording made elsewhere: its telephone copy is trimmed.
    std::vector<float> studio(48000 * 2, 0.0f);   // 1 s of silence, stereo
    const std::vector<float> tone = Tone(997, 0.3, 48000, 48000, 2);
    studio.insert(studio.end(), tone.begin(), tone.end());
    studio.resize(studio.size() + 48000 * 2, 0.0f);
    WriteSoundFile(folders.files / "studio.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, studio);
    RunResult run = RunProgram({"studio.flac", "--format=alaw", "--resample", "--trim"}, folders.files,
                               folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const Bytes copy = ReadBytes(folders.files / "studio.wav");
    EXPECT_EQ(copy.at(20), 6);
    EXPECT_NEAR(static_cast<double>(SamplesIn(copy)), 8000 + 2 * 1600, 16.0);

    // In place; a sound without speech is left whole, and says so.
    run = RunProgram({"take.wav", "--trim"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NEAR(static_cast<double>(SamplesIn(ReadBytes(folders.files / "take.wav"))),
                static_cast<double>(speechSamples + 2 * 1600), 8.0);
    const Bytes quiet = StandardWave(1, PcmBytes(Silence(1.0)));
    WriteBytes(folders.files / "quiet.wav", quiet);
    run = RunProgram({"quiet.wav", "--trim"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "pelorand: warning: quiet.wav: no speech found, nothing trimmed\n");
    EXPECT_EQ(ReadBytes(folders.files / "quiet.wav"), quiet);
    EXPECT_TRUE(std::filesystem::is_empty(folders.scratch / "tmp"));
}

// A start that needs the window loads the window module; this copy has none,
// which shows the batch roads above never asked for it.
TEST(ProgramInfoTest, WindowStartLoadsTheWindowModule)
{
    CaseFolders folders;
    WriteBytes(folders.files / "a.wav", PlainPcmWave(Repeat(0, 4)));
    const RunResult run = RunProgram({"a.wav", "--format:bogus"}, folders.files, folders.scratch);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.starts_with(
        "pelorand: warning: ignored --format:bogus: unknown format (alaw, ulaw or pcm)\n"
        "pelorand: cannot load the window part: ")) << run.err;
    // A command-line-only install says where the window is.
    EXPECT_TRUE(run.err.ends_with("\npelorand: the window is in the package pelorand-gui: apt install pelorand-gui\n"))
        << run.err;
}

// The file names of the shared libraries a run started, as the dynamic
// loader reports them.
std::vector<std::string> LibrariesStarted(const std::string& loaderLog)
{
    std::vector<std::string> names;
    const std::string mark = "calling init: ";
    for (std::size_t at = loaderLog.find(mark); at != std::string::npos; at = loaderLog.find(mark, at + 1)) {
        const auto begin = at + mark.size();
        const auto line = loaderLog.substr(begin, loaderLog.find('\n', begin) - begin);
        names.push_back(std::filesystem::path(line).filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The G.711 roads start with the C and C++ libraries alone; libsndfile and
// libsoxr (and the codecs and OpenMP they bring) come with the resampling
// road, when a source needs it.
TEST(ProgramStartTest, OnlyTheResamplingRoadLoadsItsLibraries)
{
    const std::vector<std::string> plain = {"ld-linux-x86-64.so.2", "libc.so.6", "libgcc_s.so.1",
                                            "libm.so.6", "libstdc++.so.6"};
    struct Case {
        std::vector<std::string> args;
        bool resamples;
    };
    const std::vector<Case> cases = {
        {{"in.wav", "out.wav", "--format=alaw"}, false},
        {{"in.wav", "--format=ulaw"}, false},
        {{"law.wav", "--export"}, false},
        {{"in.alw", "--import"}, false},
        {{"in.wav", "--level"}, false},
        {{"in.wav", "n.wav", "--normalize=-26"}, false},
        // A telephone wave needs no resampling.
        {{"in.wav", "r.wav", "--format=alaw", "--resample"}, false},
        {{"stereo.wav", "p.wav", "--format=alaw", "--resample"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.args.front());
        CaseFolders folders;
        WriteBytes(folders.files / "in.wav", PlainPcmWave(Repeat(0x40, 16000)));
        WriteBytes(folders.files / "in.alw", Repeat(0x55, 8000));
        WriteBytes(folders.files / "law.wav", StandardWave(6, Repeat(0x55, 8000)));
        test_support::WriteSoundFile(folders.files / "stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2,
                                     test_support::Tone(440, 0.3, 48000, 48000, 2));
        const RunResult run = RunProgram(c.args, folders.files, folders.scratch, {"env", "LD_DEBUG=libs"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const auto started = LibrariesStarted(run.err);
        if (!c.resamples) {
            EXPECT_EQ(started, plain);
            continue;
        }
        for (const char* library : {"libsndfile.so.1", "libsoxr.so.0", "pelorand-resample.so"})
            EXPECT_NE(std::find(started.begin(), started.end(), library), started.end()) << library;
        EXPECT_EQ(ReadWaveFormat(folders.files / "p.wav"), WAVE_FORMAT_ALAW);
    }
}

// A program whose resampling module is missing refuses that road with the
// reason, and still converts G.711.
TEST(ProgramStartTest, WithoutTheResamplingModuleTheRoadSaysWhy)
{
    CaseFolders folders;
    const auto alone = folders.root.path() / "alone" / "pelorand";
    std::filesystem::create_directories(alone.parent_path());
    std::filesystem::copy_file(PELORAND_EXE, alone);
    test_support::WriteSoundFile(folders.files / "stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2,
                                 test_support::Tone(440, 0.3, 48000, 4800, 2));
    WriteBytes(folders.files / "in.wav", PlainPcmWave(Repeat(0, 80)));
    RunResult run = RunProgram({"stereo.wav", "p.wav", "--format=alaw", "--resample"}, folders.files,
                               folders.scratch, {}, alone);
    EXPECT_EQ(run.exitCode, CONV_FILE_IO);
    EXPECT_EQ(run.err, std::string("pelorand: stereo.wav: ") + GetConvertErrorText(CONV_FILE_IO) +
                           " (cannot load the resampling module: pelorand-resample.so not found)\n");
    EXPECT_FALSE(std::filesystem::exists(folders.files / "p.wav"));
    run = RunProgram({"in.wav", "a.wav", "--format=alaw"}, folders.files, folders.scratch, {}, alone);
    EXPECT_EQ(run.exitCode, CONV_OK) << run.err;
}

// Under a file size limit every road fails with its write error instead of
// being killed, and leaves the source, an existing target and no
// temporary file behind.
TEST(ProgramFaultTest, ASizeLimitTakesTheFailureRoad)
{
    struct LimitCase {
        std::vector<std::string> args;
        int exitCode;
        const char* written;   // the file the line names
    };
    // The results all exceed the 4096 bytes allowed: 40000 bytes of PCM still make 20000 of A-law
    // or mu-law. Exporting reports a different code from the other two roads, and the second case
    // writes over its own source.
    const std::vector<LimitCase> cases = {
        {{"in.wav", "out.wav", "--format=alaw"}, CONV_FILE_IO, "out.wav"},
        {{"in.wav", "--format=ulaw"}, CONV_FILE_IO, "in.wav"},
        {{"in.alw", "out.wav", "--import"}, CONV_FILE_IO, "out.wav"},
        {{"law.wav", "out.alw", "--export"}, CONV_WRITE_FAILED, "out.alw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        CaseFolders folders;
        WriteBytes(folders.files / "in.wav", PlainPcmWave(Repeat(7, 40000)));
        WriteBytes(folders.files / "in.alw", Repeat(0x55, 40000));
        WriteBytes(folders.files / "law.wav", StandardWave(6, Repeat(0x55, 40000)));
        WriteBytes(folders.files / "out.wav", ToBytes("old"));
        WriteBytes(folders.files / "out.alw", ToBytes("old"));
        const auto before = ListFiles(folders.files);

        // prlimit sets the limit on itself and then becomes the program, which inherits it. By
        // default a write beyond the limit raises SIGXFSZ and kills the process; the EFBIG text
        // expected below can appear only if that signal does not end the program.
        const RunResult run = RunProgram(c.args, folders.files, folders.scratch, {"prlimit", "--fsize=4096"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.err, "pelorand: " + c.args.front() + ": " + GetConvertErrorText(c.exitCode) +
                               " (cannot write " + c.written + ": " + std::strerror(EFBIG) + ")\n");
        // Covers the "old" targets too: a target opened and emptied before the write failed would
        // show up here.
        EXPECT_EQ(ListFiles(folders.files), before);
    }
}

// An ending signal (or SIGKILL) at any moment of a conversion leaves the
// source, an old target either untouched or completely replaced, and no
// unfinished file.
TEST(ProgramFaultTest, ASignalDuringAConversionLeavesNoUnfinishedFile)
{
    CaseFolders folders;
    const auto source = folders.files / "in.wav";
    WriteBytes(source, PlainPcmWave({}));
    // 96 MiB of silence (sparse), so the conversion runs long enough to be hit.
    std::filesystem::resize_file(source, 44 + (96u << 20));
    {
        // The data chunk's size follows the file's.
        Bytes header = ReadBytes(source);
        header.resize(44);
        // 96 MiB is 0x06000000, stored with the lowest byte first as 00 00 00 06 at offset 40. The
        // RIFF size at offset 4 also counts the 36 header bytes that follow it.
        const std::uint32_t data = 96u << 20;
        for (int i = 0; i < 4; ++i) header[40 + i] = static_cast<std::uint8_t>(data >> (8 * i));
        const std::uint32_t riff = data + 36;
        for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
        // Opened without O_TRUNC, and only the first 44 bytes are written, so the long silent part
        // stays in place and sparse.
        const int fd = ::open(source.c_str(), O_WRONLY);
        ASSERT_EQ(::pwrite(fd, header.data(), header.size(), 0), 44);
        ::close(fd);
    }
    // A-law needs one byte for each 16-bit sample, so the sound halves to 50331648 bytes; with the
    // 58 bytes before it the whole file has 50331706.
    const std::uintmax_t complete = 58 + (96u << 20) / 2;   // the A-law result
    // SIGKILL cannot be caught, so no clean-up in the program can run. That case passes only if an
    // unfinished file is never visible in the folder in the first place.
    for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        for (int delayMs : {1, 15, 60}) {
            SCOPED_TRACE(std::to_string(signo) + " after " + std::to_string(delayMs) + " ms");
            const auto target = folders.files / "out.wav";
            // Written anew each time, because the round before may have finished and replaced it.
            WriteBytes(target, ToBytes("old"));
            std::string error;
            const pid_t pid = SpawnProgram({"in.wav", "out.wav", "--format=alaw"}, folders.files,
                                           folders.scratch, error);
            // Must end the test on failure: kill with a pid of -1 would send the signal to all
            // processes the user may signal.
            ASSERT_GT(pid, 0) << error;
            ::usleep(static_cast<useconds_t>(delayMs) * 1000);
            ::kill(pid, signo);
            // Until it is waited for here, a child that has already ended keeps its pid, so the
            // signal above cannot hit an unrelated process.
            const RunResult run = WaitForProgram(pid, folders.scratch);
            // CONV_OK is allowed because the conversion may be done before the signal arrives.
            EXPECT_TRUE(run.exitCode == 128 + signo || run.exitCode == CONV_OK) << run.exitCode;
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(folders.files))
                names.push_back(entry.path().filename().string());
            // directory_iterator gives no fixed order, so the names are sorted before they are
            // compared.
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, (std::vector<std::string>{"in.wav", "out.wav"}));
            const auto size = std::filesystem::file_size(target);
            // 3 is the length of "old". A size in between would be a target replaced only in part.
            EXPECT_TRUE(size == 3 || size == complete) << size;
        }
    }
}

}  // namespace
