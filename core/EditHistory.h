#pragma once
// The undo and redo steps of a sound kept in files: each step keeps the
// file that held the sound on its other side, so memory does not grow with
// the history. The history owns those files and removes them when a step is
// dropped or the history is cleared or ends. An empty file name stands for
// "no sound at all" (a new document before its first recording).

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class EditHistory {
public:
    struct Limits {
        std::size_t steps = 50;                     // undo steps kept
        std::uint64_t bytes = 2ull * 1024 * 1024 * 1024;   // of all the history's files
    };

    EditHistory() = default;
    explicit EditHistory(Limits limits) : m_limits(limits) {}
    ~EditHistory() { Clear(); }
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // An edit named `name` was made; `before` held the sound before it and
    // is now the history's. Every redo step is dropped, and the oldest undo
    // steps while the limits are exceeded.
    void Push(std::string name, std::string before);

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // The name of the step Undo / Redo would take back or make again.
    const std::string& UndoName() const;
    const std::string& RedoName() const;

    // Takes the newest step back: `current` (the file holding the sound now)
    // becomes the history's for Redo, and the file to make current is
    // returned (the caller's from now on). Only when CanUndo().
    std::string Undo(std::string current);
    // Makes the step Undo took back again; the same exchange of files.
    std::string Redo(std::string current);

    // The sound as it is now is the one on the document's own disk file.
    void MarkSaved() { m_saved = m_current; }
    // No sound of the history is on the document's own file.
    void MarkNeverSaved() { m_saved = kNoState; }
    // Is the sound now the one last marked saved?
    bool AtSavedState() const { return m_current == m_saved; }

    // Removes every step and its file (the saved state stays as marked).
    void Clear();

    // The files the steps hold (not empty ones).
    std::vector<std::string> Files() const;

    // Bytes held in the history's files.
    std::uint64_t Bytes() const;

private:
    struct Step {
        std::string name;
        std::string file;         // the sound on the step's other side
        std::uint64_t state = 0;  // which sound that file holds
        std::uint64_t bytes = 0;
    };
    static constexpr std::uint64_t kNoState = UINT64_MAX;
    static Step MakeStep(std::string name, std::string file, std::uint64_t state);
    static void Drop(Step& step);
    void Trim();

    Limits m_limits;
    std::deque<Step> m_undo;   // oldest first
    std::deque<Step> m_redo;   // next to redo last
    std::uint64_t m_current = 0;
    std::uint64_t m_saved = 0;
    std::uint64_t m_nextState = 1;
};
