#pragma once
// The MCI engine: parses command strings and runs waveaudio devices, each
// opened under an alias with its sound held in memory, over a sound backend
// (PulseAudio in the program, a virtual clock in tests).
//
// Threads: Send may be called from any thread (the program calls it from
// the UI thread). Notices are delivered to the receiver given with "notify"
// exactly once per successful command that carried it, never while the
// engine holds its lock: from the backend's event thread when playback or
// recording ends by itself or fails, and on the commanding thread, after the
// command's work, when that command completes, cuts short (ABORTED) or
// replaces (SUPERSEDED) an operation. After "close" returns, no notice about
// the closed devices is still being delivered on another thread.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/mci/Mci.h"
#include "platform/mci/MciCommand.h"
#include "platform/mci/SoundData.h"

class MciEngine final : private audio::IAudioListener {
public:
    explicit MciEngine(std::shared_ptr<audio::IAudioBackend> backend);
    ~MciEngine();
    MciEngine(const MciEngine&) = delete;
    MciEngine& operator=(const MciEngine&) = delete;

    // As MciSendString.
    unsigned long Send(std::string_view command, std::string* reply,
                       IMciNotifyReceiver* receiver);
    // As MciReadFrames; with `stored`, as MciReadStoredFrames.
    unsigned long ReadFrames(std::string_view alias, std::uint64_t from, std::uint64_t to, MciSoundFrames& out,
                             bool stored = false);

private:
    struct Notice {
        IMciNotifyReceiver* receiver;
        unsigned flags;
        unsigned deviceId;
    };
    enum class Activity { Idle, Playing, Recording };
    struct Device {
        unsigned id = 0;
        std::string alias;
        std::string path;  // the file opened; empty without one
        SoundData sound;
        std::uint64_t position = 0;  // frames, while idle
        Activity activity = Activity::Idle;
        bool paused = false;
        audio::StreamToken token = 0;
        std::unique_ptr<audio::IPlaybackStream> playback;
        std::uint64_t playFrom = 0, playTo = 0, heardUpTo = 0;
        std::unique_ptr<audio::ICaptureStream> capture;
        std::uint64_t recordAt = 0;
        std::optional<std::uint64_t> recordLeft;  // frames until "to"
        bool overwrite = false;
        std::optional<Notice> pending;  // for the running play or record
        std::uint64_t runs = 0;         // operations ended so far
    };
    struct Outcome {
        unsigned long error = 0;
        unsigned deviceId = 0;
        bool noticeLater = false;  // the running operation carries the notice
        bool waitForEnd = false;
        std::uint64_t runs = 0;
    };
    using Notices = std::vector<Notice>;

    Outcome Execute(const MciCommand& c, IMciNotifyReceiver* receiver, std::string& reply,
                    Notices& notices);
    Outcome Open(const MciCommand& c, std::string& reply);
    Outcome Close(const MciCommand& c, Notices& notices);
    Outcome Play(const MciCommand& c, Device& d, IMciNotifyReceiver* receiver, Notices& notices);
    Outcome Record(const MciCommand& c, Device& d, IMciNotifyReceiver* receiver,
                   Notices& notices);
    Outcome Pause(Device& d, bool paused, const MciCommand& c, IMciNotifyReceiver* receiver,
                  Notices& notices);
    Outcome Seek(const MciCommand& c, Device& d, Notices& notices);
    Outcome Delete(const MciCommand& c, Device& d, Notices& notices);
    Outcome Status(const MciCommand& c, Device& d, std::string& reply);
    Outcome Capability(const MciCommand& c, Device* d, std::string& reply);

    Device* Find(std::string_view alias);
    Device* FindById(unsigned id);
    Device* FindByToken(audio::StreamToken token, Activity activity);
    std::uint64_t CurrentFrame(Device& d);
    // Ends a running play or record; its notice, if any, goes out with `flags`.
    void EndActivity(Device& d, unsigned flags, Notices& notices);
    void TakeOver(Device& d, bool notify, IMciNotifyReceiver* receiver);
    void Deliver(const Notices& notices);
    void DeliverFromBackend(Notices notices);

    void OnPlaybackDrained(audio::StreamToken token) override;
    void OnStreamFailed(audio::StreamToken token) override;
    void OnCaptured(audio::StreamToken token, std::span<const std::int16_t> samples) override;

    std::shared_ptr<audio::IAudioBackend> m_backend;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<Device>> m_devices;
    unsigned m_nextId = 1;
    audio::StreamToken m_nextToken = 1;
    int m_backendDeliveries = 0;  // notices being delivered on the event thread
    bool m_closing = false;
};

// The engine behind MciSendString: made on first use over PulseAudio.
std::shared_ptr<MciEngine> MciProcessEngine();
// Puts another engine (a test's, on the virtual clock) behind the entry
// points; returns the one that was there. nullptr goes back to the default.
std::shared_ptr<MciEngine> MciSetProcessEngine(std::shared_ptr<MciEngine> engine);
