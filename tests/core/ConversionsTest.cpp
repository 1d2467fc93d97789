// Whole-file conversions: result codes, what is written, and what happens
// to source and target when a conversion fails.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "core/ConvertErrorTexts.h"
#include "core/Conversions.h"
#include "core/FileServices.h"
#include "core/G711.h"
#include "core/SoundFiles.h"
#include "core/WaveIo.h"

#if defined(__SANITIZE_ADDRESS__)
// Set under GCC by its own macro and under Clang by the feature test below, which sits in a nested
// #if because a preprocessor without __has_feature could not parse the call. MemoryLimits skips
// itself when this is defined.
#define PEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PEL_ASAN 1
#endif
#endif

namespace {

// Arguments run: tag, channels, samples per second, bytes per second, bytes per sample frame, bits
// per sample. Here 8000 samples of 2 bytes give 16000 bytes per second.
const WAVEFORMATEX kPcm = Format(1, 1, 8000, 16000, 2, 16);
const WAVEFORMATEX kALaw = Format(6, 1, 8000, 8000, 1, 8);
const WAVEFORMATEX kMuLaw = Format(7, 1, 8000, 8000, 1, 8);

// The structure starts uninitialised, so its content rests entirely on GetDefaultFormat.
WAVEFORMATEX Target(int tag) {
    WAVEFORMATEX f;
    GetDefaultFormat(f, tag);
    return f;
}

// Packs each value as two bytes, low byte first, going through int16 so negative values keep their
// two's complement pattern: -24 is 0xFFE8 and is stored as E8 FF.
Bytes Samples(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) AppendLe16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    return out;
}

// Runs `body` in a child process and returns its exit code, so that process
// limits set there stay there.
int InChild(const std::function<int()>& body) {
    // The child works on a copy of the memory, so only its exit code and the files on disk reach
    // the parent. _exit skips destructors and exit handlers; with a plain exit the child could run
    // the parent's cleanup and flush its buffered output a second time.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit status is 0 to 255, so -1 marks a child ended by a signal and cannot be mistaken for
    // a returned code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// GoogleTest builds a new fixture for each test, so no test sees the files of another.
class Conversions : public ::testing::Test {
protected:
    // Must stay the first member: the two paths below are initialised from it, and members are
    // initialised in order of declaration.
    ScratchFolder dir;
    std::string source = dir / "source.wav";
    std::string target = dir / "target.wav";
};

}  // namespace

TEST_F(Conversions, RefusalsBeforeAnyFileIsTouched) {
    WriteBytes(source, WaveFile(kALaw, {0xD5, 0x55}));
    EXPECT_EQ(ConvertWaveFile("", Target(1), target), CONV_NO_SOURCE);
    EXPECT_EQ(ConvertWaveFile(dir / "nothing.wav", Target(1), target), CONV_SOURCE_MISSING);
    // A-law to A-law is refused with a target as well as in place, and unlike an unsupported
    // format it leaves no copy at the target, as the listing at the end shows.
    EXPECT_EQ(ConvertWaveFile(source, Target(6), target), CONV_SAME_FORMAT);
    EXPECT_EQ(ConvertWaveFile(source, Target(6), ""), CONV_SAME_FORMAT);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"source.wav"});
}

TEST_F(Conversions, LinearToG711) {
    const Bytes samples = Samples({0, -24, 32767, -32768, 1000});
    Bytes odd = samples;
    // Five samples make 10 bytes and this one makes 11; the expected result is still five codes.
    odd.push_back(0x77);  // 2n + 1 bytes: the last is not a sample
    WriteBytes(source, WaveFile(kPcm, odd));
    for (int tag : {6, 7}) {
        ASSERT_EQ(ConvertWaveFile(source, Target(tag), target), CONV_OK);
        Bytes codes;
        for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
            // Joins the low and high byte and lets the cast restore the sign: E8 and FF give
            // 0xFFE8, which is -24 again.
            const auto x = static_cast<std::int16_t>(samples[i] | (samples[i + 1] << 8));
            codes.push_back(tag == 6 ? LinearToALaw(x) : LinearToMuLaw(x));
        }
        EXPECT_EQ(ReadBytes(target), StandardWaveFile(tag, codes)) << tag;  // n data bytes, fact n
    }
    // The source must keep even the stray odd byte, since the conversion went to another file.
    EXPECT_EQ(ReadBytes(source), WaveFile(kPcm, odd));
}

TEST_F(Conversions, G711ToLinear) {
    const Bytes codes = {0xD5, 0x55, 0xAA, 0x2A, 0x00};
    WriteBytes(source, WaveFile(kALaw, codes));
    ASSERT_EQ(ConvertWaveFile(source, Target(1), target), CONV_OK);
    Bytes samples;
    // Each code widens to one 16-bit sample, so the 5 codes become 10 data bytes.
    for (auto c : codes) AppendLe16(samples, static_cast<std::uint16_t>(ALawToLinear(c)));
    EXPECT_EQ(ReadBytes(target), StandardWaveFile(1, samples));  // 2n bytes, fact n, 16000 bytes/s

    WriteBytes(source, WaveFile(kMuLaw, codes));
    ASSERT_EQ(ConvertWaveFile(source, Target(1), target), CONV_OK);
    samples.clear();
    for (auto c : codes) AppendLe16(samples, static_cast<std::uint16_t>(MuLawToLinear(c)));
    EXPECT_EQ(ReadBytes(target), StandardWaveFile(1, samples));
}

TEST_F(Conversions, LongSoundsComeOutAsTheWholeBlockChainWouldMakeThem) {
    // Long enough to be converted in many pieces by several threads,
    // odd-sized on purpose.
    std::mt19937 random(5);
    // 4194305 bytes. The fixed seed above makes each run use the same data, so a mismatch can be
    // repeated.
    Bytes bytes((4u << 20) + 1);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    // The chain function works on a block in place; how the block is prepared and which part of it
    // holds the result depends on the direction, hence the three branches below.
    struct Case { WAVEFORMATEX from; int to; int (*chain)(Block&); };
    for (const auto& c : {Case{kPcm, 6, LinearToALawBlock}, Case{kPcm, 7, LinearToMuLawBlock},
                          Case{kALaw, 1, ALawToLinearBlock}, Case{kMuLaw, 1, MuLawToLinearBlock},
                          Case{kALaw, 7, ALawToMuLawBlock}, Case{kMuLaw, 6, MuLawToALawBlock}}) {
        // The chain of the rules on the whole block.
        Block block = *Block::CopyOf(bytes);
        Bytes expected;
        // From linear, two bytes shrink to one code and the codes end up in the first half of the
        // block. The integer division also drops the odd last byte: 4194305 / 2 is 2097152 codes.
        if (c.from.wFormatTag == 1) {
            c.chain(block);
            expected.assign(block.data(), block.data() + block.size() / 2);
        } else if (c.to == 1) {
            // To linear, the result needs twice the room, so the block is doubled before the chain
            // runs and the whole doubled block is the result.
            Block doubled = *DoubleBlock(block);
            c.chain(doubled);
            expected.assign(doubled.data(), doubled.data() + doubled.size());
        } else {
            // Between the laws one code replaces one code, so the length stays the same, odd byte
            // included.
            c.chain(block);
            expected.assign(block.data(), block.data() + block.size());
        }
        WriteBytes(source, WaveFile(c.from, bytes));
        ASSERT_EQ(ConvertWaveFile(source, Target(c.to), target), CONV_OK);
        EXPECT_EQ(ReadBytes(target), StandardWaveFile(c.to, expected)) << c.from.wFormatTag << " to " << c.to;
    }
}

TEST_F(Conversions, BetweenTheLawsTheLabelBecomesStandard) {
    const Bytes codes = {0xD5, 0x55, 0xAA, 0x2A};
    // Two channels at 16000 Hz: for a G.711 source these fields do not lead to a refusal, whereas
    // stereo PCM is refused in the unsupported formats test.
    WriteBytes(source, WaveFile(Format(6, 2, 16000, 32000, 2, 8), codes));
    ASSERT_EQ(ConvertWaveFile(source, Target(7), target), CONV_OK);
    EXPECT_EQ(ReadBytes(target), StandardWaveFile(7, {0xFE, 0x7E, 0x80, 0x00}));
    // An empty target name means in place, so this turns the mu-law result back. These four codes
    // survive the round trip: D5 becomes FE and then D5 again.
    ASSERT_EQ(ConvertWaveFile(target, Target(6), ""), CONV_OK);
    EXPECT_EQ(ReadBytes(target), StandardWaveFile(6, codes));
}

TEST_F(Conversions, InPlaceAndOntoItself) {
    WriteBytes(source, WaveFile(kALaw, {0xD5}));
    // An unusual mode, so that a replacement file made with default permissions would be noticed.
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    ASSERT_EQ(ConvertWaveFile(source, Target(1), ""), CONV_OK);
    // The A-law code D5 decodes to the sample 8, stored as 08 00.
    EXPECT_EQ(ReadBytes(source), StandardWaveFile(1, Samples({8})));
    EXPECT_EQ(ModeOf(source), 0640u);

    // Naming the source as its own target must give the same result as an empty target name.
    ASSERT_EQ(ConvertWaveFile(source, Target(7), source), CONV_OK);
    EXPECT_EQ(ReadBytes(source), StandardWaveFile(7, {LinearToMuLaw(8)}));

    // Through a link the link stays and the file it names is converted.
    const std::string link = dir / "link.wav";
    // The link text is relative and is resolved from the link's own folder, so it names the
    // fixture's source file.
    ASSERT_EQ(::symlink("source.wav", link.c_str()), 0);
    ASSERT_EQ(ConvertWaveFile(link, Target(6), ""), CONV_OK);
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and could not tell whether the link had
    // been replaced by a regular file.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadWaveFormat(source), 6);
    // The listing also proves that no temporary file stays behind.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"link.wav", "source.wav"}));
}

TEST_F(Conversions, UnsupportedFormatsStillReplaceTheTargetWithACopy) {
    struct Case {
        const char* what;
        Bytes source;
        int targetTag;
        int code;
    };
    // The first four cases fail on the source and the last two on the target tag, with a source
    // that is itself convertible.
    const std::vector<Case> cases = {
        {"stereo PCM", WaveFile(Format(1, 2, 8000, 32000, 4, 16), Samples({1, 2})), 6, CONV_BAD_SOURCE_FORMAT},
        {"44100 Hz PCM", WaveFile(Format(1, 1, 44100, 88200, 2, 16), Samples({1, 2})), 6, CONV_BAD_SOURCE_FORMAT},
        {"source tag 2", WaveFile(Format(2, 1, 8000, 8000, 1, 8), {1, 2}), 7, CONV_BAD_SOURCE_FORMAT},
        {"source without format", Riff("WAVE", {Chunk("data", {1, 2})}), 1, CONV_BAD_SOURCE_FORMAT},
        {"target tag 2", WaveFile(kALaw, {1, 2}), 2, CONV_BAD_TARGET_FORMAT},
        {"target tag 0", WaveFile(kPcm, Samples({1})), 0, CONV_BAD_TARGET_FORMAT},
    };
    for (const auto& c : cases) {
        WriteBytes(source, c.source);
        WriteBytes(target, {'o', 'l', 'd'});
        // Only the tag is replaced and the other fields stay those of PCM, so the tag alone must
        // cause the refusal.
        WAVEFORMATEX t = Target(1);
        t.wFormatTag = static_cast<std::uint16_t>(c.targetTag);
        EXPECT_EQ(ConvertWaveFile(source, t, target), c.code) << c.what;
        // The old content has to give way to an exact copy of the source, although the call
        // returns an error.
        EXPECT_EQ(ReadBytes(target), c.source) << c.what;
        EXPECT_EQ(ModeOf(target), ModeOf(source)) << c.what;
        // In place nothing is written.
        EXPECT_EQ(ConvertWaveFile(source, t, ""), c.code) << c.what;
        EXPECT_EQ(ReadBytes(source), c.source) << c.what;
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"source.wav", "target.wav"})) << c.what;
    }
}

TEST_F(Conversions, UnreadableDataIsCode11AndLeavesNothingBehind) {
    // All three have a supported format and fail only at the data: an empty data chunk, no data
    // chunk, and one that announces 99 bytes but holds 1.
    for (const Bytes& bytes : {WaveFile(kPcm, {}), Riff("WAVE", {Chunk("fmt ", FormatRecord(kPcm))}),
                               Riff("WAVE", {Chunk("fmt ", FormatRecord(kALaw)), ChunkWithSize("data", 99, {1})})}) {
        WriteBytes(source, bytes);
        EXPECT_EQ(ConvertWaveFile(source, Target(7), target), CONV_NO_MEMORY);
        EXPECT_EQ(ConvertWaveFile(source, Target(7), ""), CONV_NO_MEMORY);
        EXPECT_EQ(ReadBytes(source), bytes);
        // No target appears, in contrast to the unsupported formats, where the source is copied to
        // it.
        EXPECT_EQ(dir.list(), std::vector<std::string>{"source.wav"});
    }
    // A folder is there but holds no data: in place it is unreadable data,
    // to a target the copy of it fails.
    EXPECT_EQ(ConvertWaveFile(dir.path(), Target(7), ""), CONV_NO_MEMORY);
    EXPECT_EQ(ConvertWaveFile(dir.path(), Target(7), target), CONV_FILE_IO);
    // So does a pipe, without waiting for a writer.
    const std::string fifo = dir / "pipe.wav";
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test instead
    // of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ConvertWaveFile(fifo, Target(7), ""), CONV_NO_MEMORY);
    EXPECT_EQ(ConvertWaveFile(fifo, Target(7), target), CONV_FILE_IO);
    EXPECT_FALSE(files::Exists(target));
}

TEST_F(Conversions, TargetThatMayNotBeReplaced) {
    WriteBytes(source, WaveFile(kALaw, {0xD5, 0x55}));
    WriteBytes(target, {'o', 'l', 'd'});
    // The folder stays writable, so only the mode of the file itself can stand in the way.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_EQ(ConvertWaveFile(source, Target(1), target), CONV_FILE_IO);
    EXPECT_EQ(ReadBytes(target), (Bytes{'o', 'l', 'd'}));
    // Also when the conversion itself fails: the copy cannot be put there.
    EXPECT_EQ(ConvertWaveFile(source, Format(2, 1, 8000, 8000, 1, 8), target), CONV_FILE_IO);
    // Tag 2 would normally return CONV_BAD_TARGET_FORMAT and leave a copy; when that copy fails,
    // CONV_FILE_IO takes precedence and the old bytes stay.
    EXPECT_EQ(ReadBytes(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(ConvertWaveFile(source, Target(1), dir / "missing/target.wav"), CONV_FILE_IO);

    // A read-only source cannot be converted in place.
    ASSERT_EQ(::chmod(source.c_str(), 0444), 0);
    EXPECT_EQ(ConvertWaveFile(source, Target(1), ""), CONV_FILE_IO);
    EXPECT_EQ(ReadBytes(source), WaveFile(kALaw, {0xD5, 0x55}));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"source.wav", "target.wav"}));
}

TEST_F(Conversions, FailedWriteKeepsSourceAndTarget) {
    // Files of the child process may not grow beyond half the result.
    for (std::size_t samples : {2000u, 2u << 20}) {
        const Bytes original = WaveFile(kPcm, Bytes(2 * samples, 0x10));
        WriteBytes(source, original);
        WriteBytes(target, {'o', 'l', 'd'});
        const int code = InChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            // SIGXFSZ would by default kill the child at the limit; with it ignored, the write
            // fails with an error the conversion can report.
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered; the hard limit keeps the value just read.
            limit.rlim_cur = samples / 2;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const int toTarget = ConvertWaveFile(source, Target(6), target);
            const int inPlace = ConvertWaveFile(source, Target(6), "");
            // Both results are folded into one exit code; a child killed by a signal would show up
            // as -1 instead.
            return toTarget == CONV_FILE_IO && inPlace == CONV_FILE_IO ? 0 : 1;
        });
        EXPECT_EQ(code, 0) << samples;
        EXPECT_EQ(ReadBytes(source), original) << samples;
        EXPECT_EQ(ReadBytes(target), (Bytes{'o', 'l', 'd'})) << samples;
        // The partly written result must be gone too, not just kept away from the target.
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"source.wav", "target.wav"})) << samples;
    }
}

TEST_F(Conversions, MemoryLimits) {
#ifdef PEL_ASAN
    // The sanitizer reserves a huge range of addresses for its shadow memory.
    GTEST_SKIP() << "address space limits do not mix with the address sanitizer";
#else
    // An A-law wave with 64 MiB of data (a sparse file).
    constexpr std::uint32_t kData = 64u << 20;
    {
        Bytes header = StandardWaveFile(6, {});
        // Patches the data length, low byte first, into the last four bytes of the 58-byte header:
        // 64 MiB is 0x04000000, stored as 00 00 00 04. The truncate below then extends the file
        // with a hole that reads as zeros.
        for (int i = 0; i < 4; ++i) header[54 + i] = static_cast<std::uint8_t>(kData >> (8 * i));
        WriteBytes(source, header);
        ASSERT_EQ(::truncate(source.c_str(), static_cast<off_t>(header.size() + kData)), 0);
    }
    // Limits the child's address space to what it uses now plus `extra`.
    auto limitedTo = [](std::size_t extra) {
        // The first number in statm is the total size of the process in pages. It is read inside
        // the child, so it counts what was mapped at the fork.
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + extra;
        return ::setrlimit(RLIMIT_AS, &limit) == 0;
    };
    // A missing file counts as size 0, which differs from each size expected below.
    auto sizeOf = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    };

    // A conversion needs far less memory than the sound: 128 MiB of PCM
    // come out with 16 MiB to spare.
    EXPECT_EQ(InChild([&] { return limitedTo(16u << 20) ? ConvertWaveFile(source, Target(1), target) : 99; }), CONV_OK);
    EXPECT_EQ(sizeOf(target), 58u + 2 * kData);

    // With no memory left to convert, the target becomes a copy of the source.
    WriteBytes(target, {'o', 'l', 'd'});
    EXPECT_EQ(InChild([&] { return limitedTo(64u << 10) ? ConvertWaveFile(source, Target(1), target) : 99; }),
              CONV_NO_MEMORY);
    // The size tells the outcomes apart: 3 bytes would be the old file and 58 + 128 MiB the
    // converted one. Unreadable data returns the same code but leaves no copy.
    EXPECT_EQ(sizeOf(target), 58u + kData);

    // Export and import stream as well: 64 MiB each way with 16 MiB to spare.
    const std::string raw = dir / "out.alw";
    const std::string back = dir / "back.wav";
    WriteBytes(raw, {'o', 'l', 'd'});
    EXPECT_EQ(InChild([&] { return limitedTo(16u << 20) ? ExportRawFile(source, raw) : 99; }), CONV_OK);
    // Raw files have no header, so the size is exactly that of the data.
    EXPECT_EQ(sizeOf(raw), std::size_t{kData});
    EXPECT_EQ(InChild([&] { return limitedTo(16u << 20) ? ImportRawFile(raw, 6, back) : 99; }), CONV_OK);
    EXPECT_EQ(sizeOf(back), 58u + kData);
    const auto header = waveio::MakeHeader(6, kData);
    // Read in the parent, which has no limit, so loading the whole file is fine here.
    const Bytes backBytes = ReadBytes(back);
    EXPECT_EQ(Bytes(backBytes.begin(), backBytes.begin() + 58), Bytes(header.begin(), header.end()));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"back.wav", "out.alw", "source.wav", "target.wav"}));
#endif
}

TEST_F(Conversions, ImportAndExportRawFiles) {
    const std::string raw = dir / "call.alw";
    WriteBytes(raw, {0x01, 0xAB});
    ASSERT_EQ(ImportRawFile(raw, 6, target), CONV_OK);
    // Import reverses the bits of each byte: 01 (00000001) becomes 80 (10000000) and AB (10101011)
    // becomes D5 (11010101). The tag changes only the header, as the same bytes under tag 7 show.
    EXPECT_EQ(ReadBytes(target), StandardWaveFile(6, {0x80, 0xD5}));
    ASSERT_EQ(ImportRawFile(raw, 7, target), CONV_OK);
    EXPECT_EQ(ReadBytes(target), StandardWaveFile(7, {0x80, 0xD5}));
    EXPECT_EQ(ImportRawFile(raw, 0, target), CONV_BAD_SOURCE_TYPE);
    EXPECT_EQ(ImportRawFile(dir / "none.alw", 6, target), CONV_NO_MEMORY);
    EXPECT_EQ(ImportRawFile(raw, 6, dir / "missing/t.wav"), CONV_FILE_IO);
    WriteBytes(dir / "empty.ulw", {});
    // An empty raw file gives the same code as a missing one.
    EXPECT_EQ(ImportRawFile(dir / "empty.ulw", 7, target), CONV_NO_MEMORY);

    WriteBytes(source, WaveFile(kALaw, {0xD5, 0x55}));
    const std::string out = dir / "out.alw";
    // Longer than the two bytes to be exported, so a file overwritten without being shortened
    // would show leftover EE bytes.
    WriteBytes(out, Bytes(10, 0xEE));
    ASSERT_EQ(ExportRawFile(source, out), CONV_OK);
    EXPECT_EQ(ReadBytes(out), (Bytes{0xAB, 0xAA}));
    // The format is not examined: PCM data is written as it is.
    WriteBytes(source, WaveFile(kPcm, {0x01, 0x80}));
    ASSERT_EQ(ExportRawFile(source, out), CONV_OK);
    EXPECT_EQ(ReadBytes(out), (Bytes{0x80, 0x01}));
    EXPECT_EQ(ExportRawFile(dir / "none.wav", out), CONV_NO_MEMORY);
    // A failed export has its own code, while an import into a missing folder returns
    // CONV_FILE_IO.
    EXPECT_EQ(ExportRawFile(source, dir / "missing/out.alw"), CONV_WRITE_FAILED);
}

TEST_F(Conversions, EmptyWaveFiles) {
    for (int tag : {1, 6, 7}) {
        ASSERT_EQ(CreateEmptyWaveFile(target, tag), CONV_OK);
        EXPECT_EQ(ReadBytes(target), StandardWaveFile(tag, {})) << tag;
        // 12 bytes of RIFF header, 26 for the format chunk, 12 for the fact chunk and 8 for the
        // data chunk's header, for PCM as well.
        EXPECT_EQ(ReadBytes(target).size(), 58u);
    }
    EXPECT_EQ(CreateEmptyWaveFile(target, 0), CONV_BAD_SOURCE_TYPE);
    EXPECT_EQ(CreateEmptyWaveFile(dir / "missing/e.wav", 1), CONV_FILE_IO);
}

TEST_F(Conversions, TemporaryFileNames) {
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    // The call also creates the file, as the mode and content checks below rely on.
    const std::string first = MakeTempFileName();
    const std::string second = MakeTempFileName();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(name.rfind(dir / "Pel", 0), 0u) << name;
        EXPECT_EQ(ModeOf(name), 0600u);
        EXPECT_TRUE(ReadBytes(name).empty());
    }
    // No usable temporary folder named: the system's.
    ::setenv("TMPDIR", (dir / "missing").c_str(), 1);
    const std::string fallback = MakeTempFileName();
    // This file lies outside the scratch folder and has to be removed by hand; TMPDIR is cleared
    // so that later tests do not inherit it.
    EXPECT_EQ(fallback.rfind("/tmp/Pel", 0), 0u) << fallback;
    ::unlink(fallback.c_str());
    ::unsetenv("TMPDIR");
}

TEST(ConvertErrorText, EveryCode) {
    // Besides the known codes, the table tries numbers next to them and in the gaps (2, 10, 22,
    // 36), a negative and a large one, which must all give the undefined text.
    const std::vector<std::pair<int, const char*>> cases = {
        {0, convtext::kNoError},          {1, convtext::kNoSource},        {11, convtext::kNoMemory},
        {20, convtext::kFileIo},          {21, convtext::kSourceMissing},  {23, convtext::kReadFailed},
        {24, convtext::kWriteFailed},     {31, convtext::kBadSourceFormat}, {32, convtext::kBadTargetFormat},
        {33, convtext::kBadSourceType},   {34, convtext::kBadTargetType},  {35, convtext::kSameFormat},
        {2, convtext::kUndefined},        {10, convtext::kUndefined},      {22, convtext::kUndefined},
        {36, convtext::kUndefined},       {-1, convtext::kUndefined},      {1000, convtext::kUndefined},
    };
    for (const auto& [code, text] : cases) EXPECT_STREQ(GetConvertErrorText(code), text) << code;
    // The loop compares against the constants themselves, so a changed wording would pass there;
    // this pins one text literally.
    EXPECT_STREQ(convtext::kSameFormat, "Converting identical format.");
}
