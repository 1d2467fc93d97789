// Every road that writes a file, under every fault: the source stays
// byte-identical, an existing target stays as it was, no temporary file is
// left, and the failure is reported. Then the file itself: private while it
// is written, nothing left when the process is interrupted.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "core/Conversions.h"
#include "core/FileServices.h"
#include "core/PendingFiles.h"
#include "core/SoundFiles.h"
#include "core/SpeechLevelFiles.h"
#include "core/TelephoneCopy.h"
#include "core/ReplacementFile.h"
#include "tests/support/Faults.h"

namespace {

using test_support::Fault;
using test_support::FaultFolder;

// 200 000 samples: 400 KB of PCM, far more than the faults leave room for.
Bytes PcmWave() { return StandardWaveFile(1, Bytes(400000, 0x21)); }
// A-law takes one byte per sample, so this is the same 200 000 samples in 200 KB. The export road
// needs a source that is already coded this way.
Bytes ALawWave() { return StandardWaveFile(6, Bytes(200000, 0x55)); }

// One row of the fault table. The test builds the source from it, runs the operation under the
// fault and compares the result with `failure`.
struct Road {
    const char* name;
    bool inPlace;              // the source lies in the faulty folder and is the target
    Bytes (*source)();
    const char* targetName;
    // Receives both paths, but the in-place roads ignore `target` and pass an empty string, which
    // is how these calls are told to replace the source.
    std::function<int(const std::string& source, const std::string& target)> run;
    int failure;               // the result expected
};

WAVEFORMATEX Tag(int tag) {
    WAVEFORMATEX f;
    GetDefaultFormat(f, tag);
    return f;
}

// Built on the first call and shared by the parameter cases. The expected code belongs to the
// road, not to the fault: export must report CONV_WRITE_FAILED and the other wave roads
// CONV_FILE_IO under each fault alike. The copy returns an errno value, which can differ from
// fault to fault, so its row reduces it to 0 or 1.
const std::vector<Road>& Roads() {
    static const std::vector<Road> roads = {
        {"convert to a target", false, PcmWave, "target.wav",
         [](auto& s, auto& t) { return ConvertWaveFile(s, Tag(6), t); }, CONV_FILE_IO},
        {"convert in place", true, PcmWave, "source.wav",
         [](auto& s, auto&) { return ConvertWaveFile(s, Tag(6), ""); }, CONV_FILE_IO},
        {"import", false, []() { return Bytes(200000, 0x3c); }, "target.wav",
         [](auto& s, auto& t) { return ImportRawFile(s, 6, t); }, CONV_FILE_IO},
        {"export", false, ALawWave, "target.alw",
         [](auto& s, auto& t) { return ExportRawFile(s, t); }, CONV_WRITE_FAILED},
        {"telephone copy", false, PcmWave, "target.wav",
         [](auto& s, auto& t) {
             TelephoneCopy copy;
             const int measured = copy.Measure(s);
             // Write needs the result of Measure, so a failed measurement is returned as it is and
             // nothing is written.
             return measured != CONV_OK ? measured : copy.Write(t, 6, false);
         },
         CONV_FILE_IO},
        {"normalize to a target", false, PcmWave, "target.wav",
         [](auto& s, auto& t) {
             NormalizeResult result;
             return NormalizeWaveFile(s, 6, t, NormalizeRequest{}, result);
         },
         CONV_FILE_IO},
        {"normalize in place", true, PcmWave, "source.wav",
         [](auto& s, auto&) {
             NormalizeResult result;
             return NormalizeWaveFile(s, 0, "", NormalizeRequest{}, result);
         },
         CONV_FILE_IO},
        {"copy", false, PcmWave, "target.wav",
         [](auto& s, auto& t) { return files::CopyOverwrite(s, t) != 0 ? 1 : 0; }, 1},
    };
    return roads;
}

// The parameters are the fault and whether unnamed temporary files are allowed: three faults times
// two settings make six cases.
class FaultTable : public ::testing::TestWithParam<std::tuple<Fault, bool>> {};

TEST_P(FaultTable, EveryRoadKeepsSourceAndTargetAndLeavesNothing) {
    const auto [fault, unnamed] = GetParam();
    for (const Road& road : Roads()) {
        SCOPED_TRACE(std::string(road.name) + ", " + test_support::FaultName(fault));
        FaultFolder folder(fault);
        // The skip returns from the test body, so it ends the whole case and not just this road.
        if (!folder.Available()) GTEST_SKIP() << "cannot mount a small file system here";
        // Holds the source of the roads that are not in place, so that there the fault meets the
        // target alone.
        ScratchFolder outside;
        const Bytes sourceBytes = road.source();
        // For an in-place road `targetName` is "source.wav" too, so both paths name one file in
        // the faulty folder.
        const std::string source = road.inPlace ? (folder / "source.wav").string() : outside / "source.wav";
        const std::string target = (folder / road.targetName).string();
        WriteBytes(source, sourceBytes);
        const Bytes old{'o', 'l', 'd'};
        // In place, this write would destroy the source that was just laid down.
        if (!road.inPlace) WriteBytes(target, old);
        // The files must be written before the fault is armed, or the set-up itself could fail.
        // The listing comes afterwards, so whatever arming adds to the folder is part of the
        // expected state.
        folder.Arm();
        const auto before = test_support::SortedEntryNames(folder.Path());

        const int code = test_support::RunWithFault(fault, 4096, [&] {
            files::AllowUnnamedFiles(unnamed);
            return road.run(source, target);
        });
        EXPECT_EQ(code, road.failure);
        // For an in-place road this is also the check that the existing target stayed as it was.
        EXPECT_EQ(ReadBytes(source), sourceBytes);
        if (!road.inPlace) {
            EXPECT_EQ(ReadBytes(target), old);
        }
        // A temporary file left behind would show up here as an extra name, and a lost target as a
        // missing one. The next check does the same for the source's folder.
        EXPECT_EQ(test_support::SortedEntryNames(folder.Path()), before);
        EXPECT_EQ(outside.list(), road.inPlace ? std::vector<std::string>{} : std::vector<std::string>{"source.wav"});
    }
}

// The enumerator's value is the index into `names`, so the two orders must agree or cases get the
// wrong label. The suffix keeps the two settings of one fault apart, since test names must be
// unique.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<Fault, bool>>& info) {
    static const char* const names[] = {"SizeLimit", "FullDisk", "ReadOnly"};
    return std::string(names[static_cast<int>(std::get<0>(info.param))]) +
           (std::get<1>(info.param) ? "Unnamed" : "HiddenName");
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable,
                         ::testing::Combine(::testing::Values(Fault::SizeLimit, Fault::FullDisk, Fault::ReadOnly),
                                            ::testing::Bool()),
                         CaseName);

// The parameter chooses the kind of temporary file: true allows the unnamed one, false forces the
// hidden name.
class ReplacementFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { files::AllowUnnamedFiles(GetParam()); }
    // The setting outlives a single test, so it is put back to true for whatever runs next in this
    // process.
    void TearDown() override { files::AllowUnnamedFiles(true); }
    ScratchFolder dir;
};

TEST_P(ReplacementFileTest, PrivateUntilCommittedThenInPlace) {
    const std::string target = dir / "target.wav";
    WriteBytes(target, {'o', 'l', 'd'});
    ::umask(022);
    {
        files::ReplacementFile file(target);
        ASSERT_TRUE(file.IsOpen());
        struct stat st {};
        ASSERT_EQ(::fstat(file.Fd(), &st), 0);
        // The mask drops the file type bits. The umask of 022 would let a file created with 0666
        // be read by others, so 0600 shows that the mode was asked for explicitly.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(::write(file.Fd(), "new", 3), 3);
        // The three bytes are in the replacement by now, but the target's name still leads to the
        // old content.
        EXPECT_EQ(ReadBytes(target), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(file.Commit(0640, true), 0);
    }
    EXPECT_EQ(ReadBytes(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(ModeOf(target), 0640u);
    {
        // Without a mode the result stays private; without Commit nothing happens.
        files::ReplacementFile file(target);
        ASSERT_EQ(::write(file.Fd(), "x", 1), 1);
    }
    EXPECT_EQ(ReadBytes(target), (Bytes{'n', 'e', 'w'}));
    {
        files::ReplacementFile file(target);
        // The target had mode 0640 from the first commit. Committing without a mode gives 0600, so
        // the old target's permissions are not carried over.
        EXPECT_EQ(file.Commit(std::nullopt, false), 0);
    }
    EXPECT_EQ(ModeOf(target), 0600u);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"target.wav"});

    // Construction does not throw when the folder is missing. The object keeps the errno value,
    // and a later Commit returns that same value instead of trying to write.
    files::ReplacementFile nowhere(dir / "missing/target.wav");
    EXPECT_FALSE(nowhere.IsOpen());
    EXPECT_EQ(nowhere.Error(), ENOENT);
    EXPECT_EQ(nowhere.Commit(0644, false), ENOENT);
}

// An ending signal in the middle of a write leaves no file, on both roads:
// the unnamed file has no name, the hidden one is removed by the handler.
TEST_P(ReplacementFileTest, AnEndingSignalLeavesNothing) {
    for (int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        // The signal has to end a process, so a child takes it. The handlers are installed there
        // too and leave the test process as it was.
        const pid_t pid = ::fork();
        if (pid == 0) {
            const rlimit noCore{0, 0};   // SIGQUIT would leave a core file
            ::setrlimit(RLIMIT_CORE, &noCore);
            files::AllowUnnamedFiles(GetParam());
            files::pending::RemoveOnEndingSignals();
            files::ReplacementFile file(dir / "target.wav");
            // Leaving by _exit keeps the child out of the test runner and its destructors. Status
            // 1 means the write could not be set up and 2 that the signal did not end the process;
            // both fail the check below.
            if (!file.IsOpen() || ::write(file.Fd(), "partial", 7) != 7) ::_exit(1);
            ::raise(signo);
            ::_exit(2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The child must die of the signal itself. A handler that cleaned up and then called exit
        // would fail here, because the parent would see a normal end.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signo) << status;
        // waitpid has returned, so the child can no longer change the folder while it is listed.
        EXPECT_EQ(dir.list(), std::vector<std::string>{}) << signo;
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, ReplacementFileTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "HiddenName"; });

}  // namespace
