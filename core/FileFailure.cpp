/*
 * Keeps the first failure of a file operation and words it later: the noting functions all end in
 * Note, and Describe builds the message from what was stored.
 */
#include "core/FileFailure.h"

#include <sys/stat.h>

#include <cstring>
#include <utility>

#include "core/QuotedName.h"

namespace {

void Note(FileFailure* why, const std::string& path, bool writing, int error, std::string_view problem) {
    // The path doubles as the "already recorded" mark, so a failure noted with an empty path can
    // still be overwritten by a later one.
    if (!why || !why->empty()) return;
    why->path = path;
    why->writing = writing;
    why->error = error;
    why->problem = std::string(problem);
}

}  // namespace

std::string FileFailure::Describe() const {
    // A problem text wins over the error number, which is worded only when there is none.
    std::string text = (writing ? "cannot write " : "cannot read ") + QuotedName(path) + ": ";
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

void NoteOpenFailure(FileFailure* why, const std::string& path, int error) {
    struct stat st {};
    const char* kind = nullptr;
    // stat follows links, so a link to a pipe is reported as a pipe; if stat fails, the caller's
    // `error`, passed by value, still gives the reason.
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISFIFO(st.st_mode)) kind = "it is a named pipe, not a file";
        else if (S_ISSOCK(st.st_mode)) kind = "it is a socket, not a file";
        else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) kind = "it is a device, not a file";
    }
    if (kind)
        NoteReadFailure(why, path, 0, kind);
    else
        NoteReadFailure(why, path, error);
}
