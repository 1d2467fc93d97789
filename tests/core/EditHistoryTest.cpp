// The undo history over files: which file comes back at each step, the
// saved state, the limits, and that every file it drops is removed.

#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "core/EditHistory.h"
#include "core/FileServices.h"

namespace {

class History : public ::testing::Test {
protected:
    ScratchFolder dir;
    int made = 0;

    // A file holding `text`, as an edit's working copy would.
    std::string Sound(const std::string& text, std::size_t size = 0)
    {
        const std::string path = dir / ("s" + std::to_string(made++));
        std::string content = text;
        if (size > content.size()) content.resize(size, '.');
        WriteBytes(path, Bytes(content.begin(), content.end()));
        return path;
    }
    static std::string Text(const std::string& path)
    {
        const Bytes b = ReadBytes(path);
        return {b.begin(), b.end()};
    }
};

}  // namespace

TEST_F(History, UndoAndRedoHandBackEachSoundWithTheSavedState)
{
    EditHistory history;
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(history.AtSavedState());

    std::string current;
    current = Sound("A");
    history.MarkSaved();
    history.Push("Delete Before", current);
    current = Sound("B");
    history.Push("Record", current);
    current = Sound("C");
    history.MarkSaved();   // saved in the middle
    history.Push("Convert", current);
    current = Sound("D");

    struct Move { bool undo; const char* name; const char* sound; bool saved; };
    const Move moves[] = {
        {true, "Convert", "C", true},        {true, "Record", "B", false},
        {true, "Delete Before", "A", false}, {false, "Delete Before", "B", false},
        {false, "Record", "C", true},        {false, "Convert", "D", false},
    };
    for (const Move& m : moves) {
        const std::string name = m.undo ? history.UndoName() : history.RedoName();
        EXPECT_EQ(name, m.name);
        current = m.undo ? history.Undo(current) : history.Redo(current);
        EXPECT_EQ(Text(current), m.sound) << name;
        EXPECT_EQ(history.AtSavedState(), m.saved) << name;
    }
    EXPECT_FALSE(history.CanRedo());

    // A new edit after an undo drops the redo steps and their files.
    current = history.Undo(current);
    ASSERT_TRUE(history.CanRedo());
    history.Push("Delete After", current);
    current = Sound("E");
    EXPECT_FALSE(history.CanRedo());
    history.Clear();
    EXPECT_FALSE(history.AtSavedState());
    EXPECT_EQ(dir.list(), std::vector<std::string>{current.substr(dir.path().string().size() + 1)});
}

TEST_F(History, DropsTheOldestStepsBeyondItsLimitsAndRemovesEverythingAtItsEnd)
{
    {
        EditHistory history({3, 1000});
        std::string current = Sound("0");
        for (int i = 1; i <= 5; ++i) {
            history.Push("step " + std::to_string(i), current);
            current = Sound(std::to_string(i));
        }
        // Five pushes, three kept: step 1 and 2 are gone with their files.
        EXPECT_EQ(dir.list().size(), 4u);
        for (const char* name : {"step 5", "step 4", "step 3"}) {
            ASSERT_TRUE(history.CanUndo());
            EXPECT_EQ(history.UndoName(), name);
            current = history.Undo(current);
        }
        EXPECT_FALSE(history.CanUndo());
        EXPECT_EQ(Text(current), "2");

        // By size: 400-byte sounds, at most 1000 bytes kept (two steps).
        history.Clear();
        for (int i = 0; i < 4; ++i) {
            history.Push("big", current);
            current = Sound("b", 400);
        }
        EXPECT_LE(history.Bytes(), 1000u);
        EXPECT_EQ(history.Bytes(), 800u);
        // A step larger than the limit is not kept at all.
        history.Push("huge", Sound("h", 5000));
        EXPECT_FALSE(history.CanUndo());
        EXPECT_EQ(history.Bytes(), 0u);

        // "No sound" steps hold no file.
        history.Push("Record", std::string());
        EXPECT_EQ(history.Undo(current), "");
        history.Redo(std::string());
        files::Delete(current);
        history.Push("Record", Sound("r"));
    }
    EXPECT_TRUE(dir.list().empty());
}
