// Undo and Redo of the document's edits. The sound before and after each
// edit stays in a private file in the temporary folder (see EditHistory);
// the document's own file is never one of them, as Save replaces it.
#include <utility>

#include "core/Conversions.h"
#include "core/FileServices.h"
#include "document/PelorandDoc.h"

std::optional<std::string> CPelorandDoc::CopyCurrentSound() const
{
    const std::string current = GetWorkPath();
    if (current.empty()) return std::string();   // no sound at all
    const std::string copy = MakeTempFileName();
    if (copy.empty()) return std::nullopt;
    if (files::CopyInto(current, copy) != 0) {
        files::Delete(copy);
        return std::nullopt;
    }
    return copy;
}

void CPelorandDoc::KeepUndoStep(std::string stepName, std::optional<std::string> before)
{
    if (before) {
        m_history.Push(std::move(stepName), std::move(*before));
    } else {
        // Without the sound before the edit, older steps would lead back
        // past it to a sound that never followed: they go too.
        m_history.Clear();
    }
    KeepRecoverable();
}

void CPelorandDoc::ReplaceWorkFile(std::string path, std::string stepName)
{
    std::optional<std::string> before;
    if (!m_strWorkFile.empty())
        before = std::exchange(m_strWorkFile, std::string());   // the history takes it over
    else
        before = CopyCurrentSound();
    KeepUndoStep(std::move(stepName), std::move(before));
    SetWorkFile(std::move(path));
}

int CPelorandDoc::EditSound(std::string stepName, const SoundWriter& write)
{
    if (m_bRecording) return CONV_FILE_IO;
    const std::string source = GetWorkPath();
    if (source.empty()) return CONV_NO_SOURCE;
    const std::string target = MakeTempFileName();
    if (target.empty()) return CONV_FILE_IO;
    if (const int code = write(source, target); code != CONV_OK) {
        files::Delete(target);
        return code;
    }
    ReplaceWorkFile(target, std::move(stepName));
    Modify(true);
    return CONV_OK;
}

bool CPelorandDoc::Undo() { return StepHistory(true); }

bool CPelorandDoc::Redo() { return StepHistory(false); }

bool CPelorandDoc::StepHistory(bool undo)
{
    if (m_bRecording || !(undo ? m_history.CanUndo() : m_history.CanRedo())) return false;
    std::optional<std::string> current;
    if (!m_strWorkFile.empty())
        current = std::exchange(m_strWorkFile, std::string());
    else
        current = CopyCurrentSound();
    if (!current) return false;

    std::string next = undo ? m_history.Undo(std::move(*current)) : m_history.Redo(std::move(*current));
    if (next.empty() && !GetPathName().empty()) {
        // Back to no sound in a document that has since been saved: an empty
        // sound, since the document's own file holds a later one.
        next = MakeTempFileName();
        if (!next.empty() && CreateEmptyWaveFile(next, WAVE_FORMAT_PCM) != CONV_OK) {
            files::Delete(next);
            next.clear();
        }
    }
    SetWorkFile(std::move(next));
    Modify(!m_history.AtSavedState());
    UpdateAllViews(HINT_SOUND_CHANGED);
    return true;
}

void CPelorandDoc::ClearHistory(bool saved)
{
    m_history.Clear();
    if (saved)
        m_history.MarkSaved();
    else
        m_history.MarkNeverSaved();
    KeepRecoverable();
}
