/*
 * Keeps undo and redo as two stacks of files. Push stores the file from before an edit and
 * discards the redo steps; Undo and Redo trade the caller's current file for a stored one. Stored
 * files are deleted when their step is dropped, while a file handed back leaves the history.
 */
#include "core/EditHistory.h"

#include <sys/stat.h>

#include <utility>

#include "core/FileServices.h"

namespace {

// The name getters return references, so the empty result must outlive the call.
const std::string kNoName;

std::uint64_t SizeOf(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

EditHistory::Step EditHistory::MakeStep(std::string name, std::string file, std::uint64_t state)
{
    Step step{std::move(name), std::move(file), state, 0};
    // Measured from step.file because the parameter was moved from; a missing file counts as 0
    // bytes.
    step.bytes = SizeOf(step.file);
    return step;
}

void EditHistory::Drop(Step& step)
{
    if (!step.file.empty()) files::Delete(step.file);
    step.file.clear();
}

void EditHistory::Push(std::string name, std::string before)
{
    for (Step& step : m_redo) Drop(step);
    m_redo.clear();
    m_undo.push_back(MakeStep(std::move(name), std::move(before), m_current));
    // With current 5 and next 6, the old file is stored as state 5 and the edit becomes 6. Undo
    // brings back 5, and a new edit then gets 7, so 6 is not reused.
    m_current = m_nextState++;
    Trim();
}

void EditHistory::Trim()
{
    // The oldest steps go first; a single step above the byte limit is dropped too, leaving
    // nothing to undo.
    while (!m_undo.empty() && (m_undo.size() > m_limits.steps || Bytes() > m_limits.bytes)) {
        Drop(m_undo.front());
        m_undo.pop_front();
    }
}

const std::string& EditHistory::UndoName() const { return m_undo.empty() ? kNoName : m_undo.back().name; }

const std::string& EditHistory::RedoName() const { return m_redo.empty() ? kNoName : m_redo.back().name; }

std::string EditHistory::Undo(std::string current)
{
    // The caller must ensure a step exists, since back() on an empty container is undefined.
    Step step = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back(MakeStep(step.name, std::move(current), m_current));
    m_current = step.state;
    return std::move(step.file);
}

std::string EditHistory::Redo(std::string current)
{
    Step step = std::move(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back(MakeStep(step.name, std::move(current), m_current));
    m_current = step.state;
    return std::move(step.file);
}

void EditHistory::Clear()
{
    for (Step& step : m_undo) Drop(step);
    for (Step& step : m_redo) Drop(step);
    m_undo.clear();
    m_redo.clear();
}

std::uint64_t EditHistory::Bytes() const
{
    std::uint64_t total = 0;
    for (const Step& step : m_undo) total += step.bytes;
    for (const Step& step : m_redo) total += step.bytes;
    return total;
}

std::vector<std::string> EditHistory::Files() const
{
    std::vector<std::string> out;
    for (const auto* steps : {&m_undo, &m_redo})
        for (const Step& step : *steps)
            if (!step.file.empty()) out.push_back(step.file);
    return out;
}
