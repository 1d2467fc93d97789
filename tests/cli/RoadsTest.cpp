// The open roads in process: the batch cases, and the later open requests of
// a program started with switches but without a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "RoadCases.h"
#include "app/BatchRoads.h"
#include "app/PelorandCommandLineInfo.h"
#include "tests/support/TestSignals.h"

namespace {

// Runs with the case folder as the current folder, so relative paths land there.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder)
        : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

class RoadTableTest : public ::testing::TestWithParam<RoadCase> {};

TEST_P(RoadTableTest, RunsTheRoadOfTheCommandLine)
{
    const RoadCase& c = GetParam();
    ScratchFolder folder;
    PrepareFolder(c, folder.path());
    const auto info = ParseCommandLine(ExpandArgs(c, folder.path()));
    ASSERT_EQ(info.m_nShellCommand, CPelorandCommandLineInfo::FileOpen);

    int exitCode = -1;
    OpenRoad road;
    {
        InFolder in(folder.path());
        road = RunOpenRoad(info, info.m_strFileName, exitCode);
    }
    EXPECT_EQ(road, OpenRoad::Done);
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(ListFiles(folder.path()), ExpectedFiles(c));
}

INSTANTIATE_TEST_SUITE_P(Cases, RoadTableTest, ::testing::ValuesIn(RoadCases()),
                         [](const auto& info) { return info.param.name; });

// Started with switches but no file, every later open request converts
// instead of opening, and the exit code keeps the latest result.
TEST(LaterOpenRequestTest, SwitchesStayInForce)
{
    ScratchFolder folder;
    const auto dir = folder.path();
    WriteBytes(dir / "one.alw", {0x01});
    WriteBytes(dir / "two.ulw", {0xAB});

    const auto info = ParseCommandLine({"--import"});
    ASSERT_EQ(info.m_nShellCommand, CPelorandCommandLineInfo::FileNew);
    int exitCode = 0;
    EXPECT_EQ(RunOpenRoad(info, (dir / "one.alw").string(), exitCode), OpenRoad::Done);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(RunOpenRoad(info, (dir / "gone.alw").string(), exitCode), OpenRoad::Done);
    EXPECT_EQ(exitCode, 21);
    EXPECT_EQ(RunOpenRoad(info, (dir / "two.ulw").string(), exitCode), OpenRoad::Done);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ReadBytes(dir / "one.wav"), StandardWave(6, {0x80}));
    EXPECT_EQ(ReadBytes(dir / "two.wav"), StandardWave(7, {0xD5}));
}

// Without a conversion switch (or with a format nobody knows) an existing file
// opens as a document and the exit code is left alone; a missing one sets 21.
TEST(LaterOpenRequestTest, OtherwiseOpensTheDocument)
{
    ScratchFolder folder;
    const auto wave = (folder.path() / "a.wav").string();
    WriteBytes(wave, PlainPcmWave(Repeat(0, 4)));
    const auto before = ListFiles(folder.path());

    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"/format:bogus"}, {"--visible"}}) {
        const auto info = ParseCommandLine(args);
        int exitCode = 35;
        EXPECT_EQ(RunOpenRoad(info, wave, exitCode), OpenRoad::OpenDocument);
        EXPECT_EQ(exitCode, 35);
        EXPECT_EQ(RunOpenRoad(info, wave + ".gone", exitCode), OpenRoad::Done);
        EXPECT_EQ(exitCode, 21);
    }
    EXPECT_EQ(ListFiles(folder.path()), before);
}

// The road's outcome tells the silence found before and after the speech,
// trimmed alone or before a level is set.
TEST(TrimRoadTest, OutcomeTellsTheSilence)
{
    using namespace test_support;
    ScratchFolder folder;
    Samples take = Silence(1.25);
    const Samples speech = Sine(3000, 997, 1.0);
    take.insert(take.end(), speech.begin(), speech.end());
    take.resize(take.size() + 6000, 0);   // 0.75 s
    WriteBytes(folder.path() / "take.wav", StandardWave(1, PcmBytes(take)));

    for (const auto& args : std::vector<std::vector<std::string>>{{"--trim"}, {"--trim=50", "--normalize=-20"}}) {
        SCOPED_TRACE(args.back());
        FileOutcome outcome;
        const auto target = (folder.path() / "out.wav").string();
        ASSERT_EQ(RunFileRoad(ParseCommandLine(args), (folder.path() / "take.wav").string(), target, outcome), 0)
            << outcome.detail;
        EXPECT_EQ(outcome.target, target);
        ASSERT_TRUE(outcome.leadingSilenceMs && outcome.trailingSilenceMs);
        EXPECT_NEAR(*outcome.leadingSilenceMs, 1250, 2);
        EXPECT_NEAR(*outcome.trailingSilenceMs, 750, 2);
        EXPECT_TRUE(outcome.warnings.empty());
    }
}

}  // namespace
