// The record that keeps unsaved work for the next start: private, locked by
// its living owner, found once the owner is gone (even by SIGKILL), and
// never a way to make the program offer or delete a file that is not its own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "TestFiles.h"
#include "core/RecoveryRecord.h"

namespace {

using recovery::Work;

void WriteText(const std::string& path, const std::string& text, mode_t mode = 0600)
{
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Keeps `work` in `folder` from a child process that then ends without a
// word, as a killed program does.
void KeepAndDie(const std::string& folder, const Work& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        recovery::Keeper keeper(folder);
        ::_exit(keeper.Keep(work) == 0 ? 0 : 1);   // no destructor runs
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

TEST(RecoveryRecord, TextKeepsEveryNameAndATornRecordIsRefused)
{
    Work work;
    work.workFile = "/tmp/PelAbc123";
    work.modified = true;
    work.path = "/home/me/odd \\ name\nwith a break.wav";
    work.title = "odd.wav";
    work.steps = {"/tmp/PelS1", "/tmp/PelS2"};
    const std::string text = recovery::Format(work);
    const auto back = recovery::Parse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->workFile, work.workFile);
    EXPECT_TRUE(back->modified);
    EXPECT_FALSE(back->recording);
    EXPECT_EQ(back->path, work.path);
    EXPECT_EQ(back->steps, work.steps);
    // A record rewritten shorter in place, before its old tail was cut.
    EXPECT_TRUE(recovery::Parse(text + "step /tmp/PelOld\nend\n"));
    EXPECT_FALSE(recovery::Parse(text.substr(0, text.size() - 4)));
    EXPECT_FALSE(recovery::Parse("something else\nend\n"));
}

TEST(RecoveryRecord, ALiveOwnersWorkIsNeverTakenAndANormalEndLeavesNothing)
{
    ScratchFolder folder;
    WriteText(folder / "PelWork01", "sound");
    {
        recovery::Keeper keeper(folder.path());
        Work work;
        work.workFile = folder / "PelWork01";
        work.modified = true;
        ASSERT_EQ(keeper.Keep(work), 0);
        struct stat st {};
        ASSERT_EQ(::stat(keeper.Path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(recovery::FindOrphans(folder.path()).empty());   // its owner lives
        EXPECT_TRUE(Exists(work.workFile));
    }
    EXPECT_EQ(folder.list(), std::vector<std::string>{"PelWork01"});
}

TEST(RecoveryRecord, AKilledOwnersWorkIsFoundOnceAndDismissedWithItsSteps)
{
    ScratchFolder folder;
    for (const char* name : {"PelWork01", "PelStep01", "PelStep02"}) WriteText(folder / name, name);
    Work work;
    work.workFile = folder / "PelWork01";
    work.modified = true;
    work.path = "/home/me/call.wav";
    work.steps = {folder / "PelStep01", folder / "PelStep02"};
    KeepAndDie(folder.path(), work);

    auto found = recovery::FindOrphans(folder.path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].work.path, "/home/me/call.wav");
    // While this process holds it, another look does not find it again.
    EXPECT_TRUE(recovery::FindOrphans(folder.path()).empty());
    recovery::Dismiss(found[0], false);   // taken over: the working copy stays
    EXPECT_EQ(folder.list(), std::vector<std::string>{"PelWork01"});
}

TEST(RecoveryRecord, RecordsNamingWhatIsNotTheProgramsOwnAreLeftAlone)
{
    ScratchFolder folder;
    ScratchFolder elsewhere;
    WriteText(elsewhere / "PelUsers", "the user's");
    WriteText(folder / "notours.wav", "not the program's");
    WriteText(folder / "PelShared", "readable by others", 0644);
    ASSERT_EQ(::symlink((elsewhere / "PelUsers").c_str(), (folder / "PelLink").c_str()), 0);
    WriteText(folder / "PelSaved", "an unchanged copy");
    struct Case {
        const char* name;
        std::string workFile;
        bool modified;
        bool offered, kept;
    };
    const Case cases[] = {
        {"outside the folder", elsewhere / "PelUsers", true, false, true},
        {"not named by the program", folder / "notours.wav", true, false, true},
        {"not private", folder / "PelShared", true, false, true},
        {"a link", folder / "PelLink", true, false, true},
        {"nothing unsaved", folder / "PelSaved", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Work work;
        work.workFile = c.workFile;
        work.modified = c.modified;
        work.steps = {elsewhere / "PelUsers"};   // never removed on a record's word
        KeepAndDie(folder.path(), work);
        auto found = recovery::FindOrphans(folder.path());
        EXPECT_EQ(found.size(), c.offered ? 1u : 0u);
        for (auto& orphan : found) recovery::Dismiss(orphan, true);
        EXPECT_EQ(Exists(c.workFile), c.kept);
        EXPECT_TRUE(Exists(elsewhere / "PelUsers"));
    }
    // A record written by another hand with open permissions counts for nothing.
    WriteText(folder / ".PelRecord-planted", recovery::Format(Work{folder / "PelSaved", true, false, "", "", {}}), 0644);
    EXPECT_TRUE(recovery::FindOrphans(folder.path()).empty());
}
