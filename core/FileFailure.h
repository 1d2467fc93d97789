#pragma once
// What a failed file operation could not do, for a message that names the
// file and the reason: a result code alone does not say which file failed,
// nor why.

#include <string>
#include <string_view>

struct FileFailure {
    std::string path;       // the file that could not be read or written
    bool writing = false;   // creating or writing it failed, else reading it
    int error = 0;          // the system's error number, or 0 ...
    std::string problem;    // ... and then what is wrong with the file's content

    bool empty() const { return path.empty(); }
    // "cannot read junk.wav: no \"data\" chunk", "cannot write out.wav: Permission denied"
    std::string Describe() const;
};

// Reasons more than one reader gives.
inline constexpr const char* kFileEndsEarly = "the file ends early";
inline constexpr const char* kFileIsEmpty = "the file is empty";
inline constexpr const char* kSoundTooLong = "the sound is too long for a wave file";

// Records a failure in `why` when one is wanted and none was recorded yet
// (the first failure is the cause; later ones follow from it).
void NoteReadFailure(FileFailure* why, const std::string& path, int error, std::string_view problem = {});
void NoteWriteFailure(FileFailure* why, const std::string& path, int error, std::string_view problem = {});
// The same for a source that could not be opened as a regular file for
// reading (`error` from the open): a named pipe, socket or device is named
// as what it is.
void NoteOpenFailure(FileFailure* why, const std::string& path, int error);
