#pragma once
// The window's MCI devices as typed objects over the command-string engine:
// each command the window sends is a call here with a typed result, and
// every command string and alias it uses is written in this one place. The
// engine stays what it is; this only speaks its language.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/mci/Mci.h"

// The mode words of "status <alias> mode", compared exactly.
inline constexpr char kMciModePlaying[] = "playing";
inline constexpr char kMciModePaused[] = "paused";
inline constexpr char kMciModeStopped[] = "stopped";
inline constexpr char kMciModeRecording[] = "recording";

// The reply of "open": the device id, else the error.
struct MciOpened {
    unsigned long error = 0;
    std::uint32_t deviceId = 0;
};

class SoundDevice {
public:
    // The devices by their aliases: the sound played ("snd"), the
    // recording ("sndtemp"), the cuts ("snd2") and the length measure ("sndlen").
    static const SoundDevice& Player();
    static const SoundDevice& Recorder();
    static const SoundDevice& Cutter();
    static const SoundDevice& Measure();

    // The one channel: a command string as it is, its reply in `reply`.
    static unsigned long Send(std::string_view command, std::string& reply,
                              IMciNotifyReceiver* notify = nullptr);
    // "close all".
    static unsigned long CloseAll();
    // The sound plays ("snd") or is recorded ("sndtemp"): edits wait.
    static bool SoundInUse();
    // "capability waveaudio can <what>" answered "true".
    static bool WaveaudioCan(std::string_view what);

    std::string_view Alias() const { return m_alias; }

    // "open <path> type waveaudio alias <alias>"; "open waveaudio alias <alias>".
    MciOpened Open(const std::string& path) const;
    unsigned long OpenWithoutFile() const;
    unsigned long Close() const;
    // "capability <alias> can <what>" answered "true".
    bool Can(std::string_view what) const;
    unsigned long UseMilliseconds() const;

    // The device's mode word; empty when the alias is not open.
    std::string ModeText() const;
    bool IsPlaying() const { return ModeText() == kMciModePlaying; }
    bool IsPaused() const { return ModeText() == kMciModePaused; }
    bool IsStopped() const { return ModeText() == kMciModeStopped; }
    bool IsRecording() const { return ModeText() == kMciModeRecording; }
    // True when the alias is open (its mode could be asked).
    bool IsOpen() const;
    // The position and the length in the device's time format; none when the
    // alias is not open.
    std::optional<std::uint32_t> Position() const;
    std::optional<std::uint32_t> Length() const;
    // The position's reply as it stands (the cuts send it back as it came).
    std::string PositionText() const;

    // "play <alias> from <fromMs> [to <toMs>] notify".
    unsigned long Play(std::uint32_t fromMs, std::optional<std::uint32_t> toMs, IMciNotifyReceiver* notify) const;
    unsigned long Resume(IMciNotifyReceiver* notify) const;
    unsigned long Pause() const;
    unsigned long Stop() const;
    unsigned long SeekTo(std::uint32_t positionMs) const;
    // "record <alias> [from <fromMs>] overwrite"; an empty `fromMs` records
    // from the current position.
    unsigned long Record(std::string_view fromMs) const;
    unsigned long Save(const std::string& path) const;
    // "delete <alias> from 0 to <toMs>" and "delete <alias> from <fromMs>".
    unsigned long DeleteBefore(std::string_view toMs) const;
    unsigned long DeleteAfter(std::string_view fromMs) const;

private:
    explicit SoundDevice(std::string_view alias) : m_alias(alias) {}
    unsigned long Command(std::string_view verb, std::string_view rest = {}) const;
    std::string Status(std::string_view item) const;

    std::string m_alias;
};
