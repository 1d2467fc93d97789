// The file services: existence, copy, move (also across file systems),
// delete, the writability check and the temporary folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "core/FileServices.h"

namespace {

// `dir` must stay declared before the two paths, because members are initialised in that order and
// both are built from it. Neither file exists until a test writes it.
class FileServices : public ::testing::Test {
protected:
    ScratchFolder dir;
    std::string a = dir / "a.wav";
    std::string b = dir / "b.wav";
};

}  // namespace

// A folder counts as existing, and an empty path is simply absent.
TEST_F(FileServices, Exists) {
    WriteBytes(a, {1});
    EXPECT_TRUE(files::Exists(a));
    EXPECT_TRUE(files::Exists(dir.path()));
    EXPECT_FALSE(files::Exists(b));
    EXPECT_FALSE(files::Exists(""));
}

TEST_F(FileServices, IsSameFileSeesThroughNamesAndLinks) {
    WriteBytes(a, {1});
    WriteBytes(b, {1});
    const std::string hard = dir / "hard.wav", soft = dir / "soft.wav";
    ASSERT_EQ(::link(a.c_str(), hard.c_str()), 0);
    ASSERT_EQ(::symlink(a.c_str(), soft.c_str()), 0);
    const std::string missing = dir / "missing.wav";
    const struct {
        std::string other;
        bool same;
    } cases[] = {{a, true},
                 {dir / "./a.wav", true},
                 {hard, true},
                 {soft, true},
                 {b, false},   // same bytes, another file
                 {missing, false}};
    for (const auto& c : cases) EXPECT_EQ(files::IsSameFile(a, c.other), c.same) << c.other;
    // Two equal paths are not enough: the answer rests on a file being there, so a missing one is
    // not even the same as itself.
    EXPECT_FALSE(files::IsSameFile(missing, missing));
}

TEST_F(FileServices, CopyOverwrite) {
    WriteBytes(a, {1, 2, 3});
    ASSERT_EQ(::chmod(a.c_str(), 0640), 0);
    EXPECT_EQ(files::CopyOverwrite(a, b), 0);
    EXPECT_EQ(ReadBytes(b), (Bytes{1, 2, 3}));
    // `b` did not exist before, so its mode 0640 can only come from the source.
    EXPECT_EQ(ModeOf(b), 0640u);

    WriteBytes(a, Bytes(3u << 20, 0x42));  // larger than one transfer buffer
    EXPECT_EQ(files::CopyOverwrite(a, b), 0);
    EXPECT_EQ(ReadBytes(b), Bytes(3u << 20, 0x42));

    // Onto itself the file stays whole.
    WriteBytes(a, {4, 5});
    EXPECT_EQ(files::CopyOverwrite(a, a), 0);
    EXPECT_EQ(ReadBytes(a), (Bytes{4, 5}));

    // Failures come back as errno values: a missing source, a missing target folder, and a folder
    // given as the source.
    EXPECT_EQ(files::CopyOverwrite(dir / "none", b), ENOENT);
    EXPECT_EQ(files::CopyOverwrite(a, dir / "missing/b.wav"), ENOENT);
    EXPECT_EQ(files::CopyOverwrite(dir.path(), b), EISDIR);
    // None of the three failed copies removed `b` or left a temporary file beside it.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST_F(FileServices, CopyIntoKeepsTheTargetsPermissions) {
    WriteBytes(a, {1, 2, 3});
    ASSERT_EQ(::chmod(a.c_str(), 0644), 0);
    WriteBytes(b, Bytes(10, 7));   // longer than the copy: cut to it
    ASSERT_EQ(::chmod(b.c_str(), 0600), 0);
    EXPECT_EQ(files::CopyInto(a, b), 0);
    EXPECT_EQ(ReadBytes(b), (Bytes{1, 2, 3}));
    // The source has 0644, which CopyOverwrite would have handed on. CopyInto writes into the
    // existing file, so 0600 stays.
    EXPECT_EQ(ModeOf(b), 0600u);
    EXPECT_EQ(files::CopyInto(dir / "none", b), ENOENT);
    EXPECT_EQ(files::CopyInto(a, dir / "none"), ENOENT);   // never creates it
}

TEST_F(FileServices, MoveAndDelete) {
    WriteBytes(a, {1, 2});
    WriteBytes(b, {9});
    // The target exists already and is replaced. The second move below finds no source and reports
    // that.
    EXPECT_EQ(files::Move(a, b), 0);
    EXPECT_EQ(ReadBytes(b), (Bytes{1, 2}));
    EXPECT_FALSE(files::Exists(a));
    EXPECT_EQ(files::Move(a, b), ENOENT);

    EXPECT_EQ(files::Delete(b), 0);
    EXPECT_FALSE(files::Exists(b));
    // Deleting a missing file is reported as ENOENT, not taken as success.
    EXPECT_EQ(files::Delete(b), ENOENT);
}

// A plain rename cannot cross file systems, so here Move has to carry content and mode over and
// then remove the source.
TEST_F(FileServices, MoveAcrossFileSystems) {
    struct stat here {}, shm {};
    // The test means something only if the two folders lie on different devices, hence the
    // comparison of st_dev.
    if (::stat(dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
        ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second file system at hand";
    }
    std::string other = "/dev/shm/pel-core-test-XXXXXX";
    // mkdtemp writes the final name over the X characters, so `other` must be a modifiable string
    // and `far` can be built only afterwards.
    ASSERT_NE(::mkdtemp(other.data()), nullptr);
    const std::string far = other + "/far.wav";
    WriteBytes(far, {7, 8, 9});
    // An unusual mode, so that neither a default nor the old mode of `b` could pass for it by
    // chance.
    ASSERT_EQ(::chmod(far.c_str(), 0604), 0);
    WriteBytes(b, {1});
    EXPECT_EQ(files::Move(far, b), 0);
    EXPECT_EQ(ReadBytes(b), (Bytes{7, 8, 9}));
    EXPECT_EQ(ModeOf(b), 0604u);
    EXPECT_FALSE(files::Exists(far));
    EXPECT_EQ(dir.list(), std::vector<std::string>{"b.wav"});
    ::rmdir(other.c_str());
}

TEST_F(FileServices, CheckWritable) {
    WriteBytes(a, {1});
    EXPECT_EQ(files::CheckWritable(a), 0);
    EXPECT_EQ(files::CheckWritable(b), 0);  // may be created
    EXPECT_EQ(files::CheckWritable(dir / "missing/b.wav"), ENOENT);
    ASSERT_EQ(::chmod(a.c_str(), 0444), 0);
    // The system lets root write in spite of the mode bits, so trying access alone would not give
    // this answer.
    EXPECT_EQ(files::CheckWritable(a), EACCES);  // read-only, also for root
    ASSERT_EQ(::chmod(a.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    // The file itself is writable again, but its folder is not, and that is enough for a refusal.
    // Root is left out because folder permissions do not hold it back.
    if (::geteuid() != 0) {
        EXPECT_EQ(files::CheckWritable(a), EACCES);
    }
    // Without write permission on the folder, an ordinary user could not remove the files in it
    // afterwards.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
}

TEST_F(FileServices, TempFolderAndUniqueFiles) {
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    EXPECT_EQ(files::TempFolder(), dir.path());
    ::setenv("TMPDIR", (dir / "missing").c_str(), 1);
    // A folder that does not exist, an empty value and an unset variable all fall back to /tmp.
    EXPECT_EQ(files::TempFolder(), "/tmp");
    ::setenv("TMPDIR", "", 1);
    EXPECT_EQ(files::TempFolder(), "/tmp");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(files::TempFolder(), "/tmp");

    std::string first, second;
    const int fd1 = files::OpenUniqueFile(dir.path(), "Pel", first);
    // The trailing slash must not be doubled: both names have to begin with the same folder and
    // "Pel", which rfind from position 0 checks below.
    const int fd2 = files::OpenUniqueFile(dir.path().string() + "/", "Pel", second);
    ASSERT_GE(fd1, 0);
    ASSERT_GE(fd2, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(dir / "Pel", 0), 0u);
    EXPECT_EQ(second.rfind(dir / "Pel", 0), 0u);
    EXPECT_EQ(ModeOf(first), 0600u);
    EXPECT_EQ(::write(fd1, "x", 1), 1);  // open for writing
    ::close(fd1);
    ::close(fd2);
    std::string none;
    // The descriptor is -1 on failure and the reason stays in errno, so errno has to be read
    // before another call can change it.
    EXPECT_EQ(files::OpenUniqueFile(dir / "missing", "Pel", none), -1);
    EXPECT_EQ(errno, ENOENT);

    // A file directly under the root gives "/" and a bare name gives ".", so the result can be
    // used as a folder and is not empty in either case.
    EXPECT_EQ(files::FolderOf("/a/b.wav"), "/a");
    EXPECT_EQ(files::FolderOf("/b.wav"), "/");
    EXPECT_EQ(files::FolderOf("b.wav"), ".");
    EXPECT_EQ(files::FolderOf("a/b/c.wav"), "a/b");
}
