#pragma once
// The media control interface: one waveaudio device type driven by command
// strings ("open", "play", "record", "save", ... with aliases), playing and
// recording through the sound server. Callable from the UI thread; end-of-play
// notices are delivered on the sound thread to the receiver named with the
// command, which forwards them to its own thread. A notice that a command
// itself causes (a play cut short by "stop", "seek" or "close", or replaced by
// another "play") is delivered on the commanding thread once the command's
// work is done, never under the engine's lock. MciEngine.h has the details.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Flags of an end-of-play notice.
inline constexpr unsigned MCI_NOTIFY_SUCCESSFUL = 0x0001;
inline constexpr unsigned MCI_NOTIFY_SUPERSEDED = 0x0002;
inline constexpr unsigned MCI_NOTIFY_ABORTED = 0x0004;
inline constexpr unsigned MCI_NOTIFY_FAILURE = 0x0008;

class IMciNotifyReceiver {
public:
    // Called once per successful "notify" command when it ends.
    virtual void OnMciNotify(unsigned flags, unsigned deviceId) = 0;

protected:
    ~IMciNotifyReceiver() = default;
};

inline constexpr std::size_t MCI_REPLY_MAX = 511;

// Sends one command string. Returns 0 on success or an error code; `reply`
// (when given) is emptied and then receives the text reply, at most
// MCI_REPLY_MAX characters.
unsigned long MciSendString(std::string_view command, std::string* reply,
                            IMciNotifyReceiver* receiver);
// Frames of the sound an open device holds, decoded to linear samples (a
// window draws a sound while it is recorded from this).
struct MciSoundFrames {
    std::vector<std::int16_t> samples;   // interleaved, of the frames asked for that exist
    unsigned channels = 1;
    std::uint32_t framesPerSecond = 8000;
    std::uint64_t totalFrames = 0;       // of the whole sound now
    std::uint64_t recordingAt = 0;       // while recording: the frame the next sound goes to
    std::uint64_t recordedTo = 0;        // the frame after the last one a recording of the device wrote
    bool recording = false;
    std::vector<std::uint8_t> stored;    // MciReadStoredFrames: the frames as the sound stores them
};
// Frames [from, to) of the device `alias`; 0, or an error code (an alias
// that is not open, no memory).
unsigned long MciReadFrames(std::string_view alias, std::uint64_t from, std::uint64_t to, MciSoundFrames& out);
// The same with the frames as they are stored (in the sound's coding, in
// `stored`) instead of decoded: a recording written out as the device holds it.
unsigned long MciReadStoredFrames(std::string_view alias, std::uint64_t from, std::uint64_t to,
                                  MciSoundFrames& out);

// The text of an error code; false for 0 or a code the engine does not know.
bool MciGetErrorString(unsigned long code, std::string& text);
// A path as one quoted argument: "..." with \" for a quote and \\ for a
// backslash, so that no file name can change what a command does.
std::string MciQuotePath(std::string_view path);
