/*
 * Runs a single-file road whose source, target or both are "-" by putting temporary files between
 * the streams and RunFileRoad, which works on paths. Standard input is first copied whole into one
 * file, the road then writes its result to the named target or to a second file, and that file is
 * copied out only after the road has succeeded. Both files belong to StreamFile objects local to
 * the run, so each way of returning removes them, and their slots in files::pending cover an
 * ending signal. Messages go to the error stream, with the temporary paths replaced by the names
 * of the streams.
 */
#include "app/StreamRoad.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/BatchRoads.h"
#include "app/BatchRun.h"
#include "core/FileServices.h"
#include "core/PendingFiles.h"
#include "core/SoundFiles.h"
#include "core/SpeechLevelFiles.h"

namespace {

// 1 << 20 is 1,048,576 bytes: the most that one read in CopyStream asks for, whatever the length
// of the stream.
constexpr std::size_t kPiece = 1 << 20;
constexpr const char* kStandardInput = "standard input";
constexpr const char* kStandardOutput = "standard output";

// A private temporary file "Pel......<suffix>", removed when it goes (and
// by the ending signals while it lives).
class StreamFile {
public:
    // mkstemps writes the name it chose over the six X's, so it needs a writable, NUL-terminated
    // copy of the text, and the length of the suffix to find the X's before it. On failure m_path
    // stays empty and m_slot stays -1; callers ask Made() and take the reason from Error().
    explicit StreamFile(const std::string& suffix)
    {
        std::string name = files::TempFolder() + "/PelXXXXXX" + suffix;
        std::vector<char> text(name.begin(), name.end());
        text.push_back('\0');
        m_fd = ::mkstemps(text.data(), static_cast<int>(suffix.size()));
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        m_path = text.data();
        m_slot = files::pending::Add(m_path.c_str());
    }
    ~StreamFile()
    {
        // The path is removed by name, so this also takes away a file that the road has put in
        // place of the one made here. The slot is given up last: a signal before that still finds
        // the file registered. Forget gets -1 when no file could be made.
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
        files::pending::Forget(m_slot);
    }
    // A copy would close the same descriptor and remove the same path a second time.
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    bool Made() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    int Error() const { return m_error; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
    int m_slot = -1;
};

// Copies everything from `from` to `to`; 0, or the errno of the side that
// failed (`readFailed` says which).
int CopyStream(int from, int to, bool& readFailed)
{
    // On success `readFailed` is left as it was, so it means something only when the result is not
    // 0.
    std::vector<char> buffer(kPiece);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            readFailed = true;
            return errno;
        }
        // A pipe may take less than it is offered. With n = 10000 and a write that takes 4096, the
        // next turn offers the remaining 5904 from offset 4096.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                readFailed = false;
                return errno;
            }
            done += w;
        }
    }
}

void Replace(std::string& text, const std::string& what, const std::string& with)
{
    // An empty text is found at every position, so the loop below would grow the string without
    // end. Path() is empty when a StreamFile could not be made.
    if (what.empty())
        return;
    // The search goes on behind the inserted text. A match at 12 replaced by "standard input" (14
    // characters) continues at 26.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

bool UsesStandardStreams(const CPelorandCommandLineInfo& info)
{
    return info.m_strSource == kStandardStream || info.m_strTarget == kStandardStream;
}

int RunStreamRoad(const CPelorandCommandLineInfo& info, const std::string& program, std::FILE* in, std::FILE* out,
                  std::FILE* err)
{
    const bool fromInput = info.m_strSource == kStandardStream;
    // Read from standard input with no TARGET: the result can only go out.
    const bool toOutput = info.m_strTarget == kStandardStream || (fromInput && info.m_strTarget.empty());
    // At most one of these two holds: the convert road goes before both, and import before export.
    // Here they only choose the extensions of the temporary files.
    const bool importing = !info.TakesConvertRoad() && info.m_bImport;
    const bool exporting = !info.TakesConvertRoad() && !info.m_bImport && info.m_bExport;
    FileOutcome outcome;
    // Prints the failure and hands the code back, so that a caller can return it in one statement.
    // The line names the source as the user gave it.
    const auto fail = [&](int code, const std::string& why) {
        outcome.code = code;
        outcome.detail = why;
        PrintFileLine(err, program, info.m_strSource, OutcomeText(outcome));
        return code;
    };

    // The law of raw standard input: --law, else A-law as for any raw name
    // that does not say.
    const int law = info.m_law != 0 ? info.m_law : WAVE_FORMAT_ALAW;
    const std::string wave = "." + GetFormatExtension(WAVE_FORMAT_PCM);
    // A raw file's extension tells its law, so the temporary name has to carry it.
    StreamFile source(fromInput ? (importing ? "." + GetFormatExtension(law) : wave) : std::string());
    std::string sourcePath = info.m_strSource;
    if (fromInput) {
        if (!source.Made())
            return fail(CONV_FILE_IO, "cannot make a temporary file in " + files::TempFolder() + ": " +
                                          Reason(source.Error()));
        bool readFailed = true;
        // The copy reads the descriptor itself, so nothing may have been read through `in` before:
        // bytes already in its buffer would be missed. A failed read of the stream and a failed
        // write to the temporary file, such as on a full disk, get different codes.
        if (const int error = CopyStream(::fileno(in), source.Fd(), readFailed); error != 0)
            return fail(readFailed ? CONV_READ_FAILED : CONV_FILE_IO,
                        std::string(readFailed ? "cannot read " : "cannot write ") +
                            (readFailed ? kStandardInput : source.Path()) + ": " + Reason(error));
        sourcePath = source.Path();
    }

    // The result's own extension: a wave file, or the raw file of the wave's law.
    std::string suffix = wave;
    if (exporting) {
        // The law is read from the sound itself, so standard input must have been copied by now. A
        // tag of 0 gives a name without extension.
        const int tag = ReadWaveFormat(sourcePath);
        suffix = tag == 0 ? std::string() : "." + GetFormatExtension(tag);
    }
    StreamFile result(toOutput ? suffix : std::string());
    if (toOutput && !result.Made())
        return fail(CONV_FILE_IO,
                    "cannot make a temporary file in " + files::TempFolder() + ": " + Reason(result.Error()));
    // This is not empty: without "-" as source the target must be "-", and an empty target with
    // "-" as source also counts as output.
    const std::string target = toOutput ? result.Path() : info.m_strTarget;

    RunFileRoad(info, sourcePath, target, outcome);
    // The temporary names mean nothing to the user.
    for (std::string* text : {&outcome.detail, &outcome.notice}) {
        Replace(*text, source.Path(), kStandardInput);
        Replace(*text, result.Path(), kStandardOutput);
    }
    for (std::string& warning : outcome.warnings) {
        Replace(warning, source.Path(), kStandardInput);
        Replace(warning, result.Path(), kStandardOutput);
        std::fprintf(err, "%s: %s\n", program.c_str(), warning.c_str());
    }
    // Returning here keeps standard output free of a failed result.
    if (outcome.code != CONV_OK) {
        PrintFileLine(err, program, info.m_strSource, OutcomeText(outcome));
        return outcome.code;
    }
    if (toOutput) {
        // The copy below writes past stdio, so text still buffered in `out` has to leave first to
        // keep its place.
        std::fflush(out);
        // A reader that goes away is a failed write, not the end of the program.
        struct sigaction ignore {}, before {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &before);
        // The road replaced the file that was made: read the one there now.
        const int written = ::open(result.Path().c_str(), O_RDONLY | O_CLOEXEC);
        bool readFailed = true;
        // errno is taken here at once, before close or sigaction can change it.
        int error = written < 0 ? errno : CopyStream(written, ::fileno(out), readFailed);
        if (written >= 0)
            ::close(written);
        ::sigaction(SIGPIPE, &before, nullptr);
        if (error != 0)
            return fail(CONV_WRITE_FAILED, std::string("cannot write ") + kStandardOutput + ": " + Reason(error));
    }
    // Even a successful run speaks on the error stream, since standard output may be carrying the
    // sound.
    if (!outcome.notice.empty())
        PrintFileLine(err, program, info.m_strSource, outcome.notice);
    return CONV_OK;
}
