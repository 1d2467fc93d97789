/*
 * Fills a caller's failure record through one shared helper and later turns it into a message.
 */
#include "core/FileFailure.h"

#include <cstring>
#include <utility>

namespace {

void Note(FileFailure* why, const std::string& path, bool writing, int error, std::string_view problem) {
    // A record counts as taken once its path is non-empty, so a failure noted with an empty path
    // can still be overwritten.
    if (!why || !why->empty()) return;
    why->path = path;
    why->writing = writing;
    why->error = error;
    why->problem = std::string(problem);
}

}  // namespace

std::string FileFailure::Describe() const {
    std::string text = (writing ? "cannot write " : "cannot read ") + path + ": ";
    // A content problem outranks the error number when both are set.
    if (!problem.empty())
        text += problem;
    else if (error != 0)
        text += std::strerror(error);
    else
        text += writing ? "the write failed" : kFileEndsEarly;   // a read fails without errno only there
    return text;
}

void NoteReadFailure(FileFailure* why, const std::string& path, int error, std::string_view problem) {
    Note(why, path, false, error, problem);
}

void NoteWriteFailure(FileFailure* why, const std::string& path, int error, std::string_view problem) {
    Note(why, path, true, error, problem);
}
