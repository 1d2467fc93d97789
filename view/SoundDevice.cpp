/*
 * Turns typed calls into MCI command strings and their text replies back into numbers, flags and
 * optionals. Everything goes through Send, either directly or by way of Command and Status, which
 * put the alias after the verb. An object holds nothing but its alias: whether a device is open,
 * playing or paused is asked of the engine at each call, so nothing here can go stale. Commands
 * hand back the engine's error code, while queries built on Status drop it and go by the reply's
 * text.
 */
#include "view/SoundDevice.h"

#include <cstdlib>

namespace {

constexpr const char* kReplyTrue = "true";

// A reply read as MCI numbers are read: leading digits, else 0.
std::uint32_t MciReplyNumber(const std::string& reply)
{
    return static_cast<std::uint32_t>(std::atoi(reply.c_str()));
}

// An empty second part adds no space, so Command("close") on the player sends "close snd" with
// nothing trailing.
std::string Join(std::string_view a, std::string_view b)
{
    std::string text(a);
    if (!b.empty()) text.append(" ").append(b);
    return text;
}

}  // namespace

const SoundDevice& SoundDevice::Player()
{
    static const SoundDevice device("snd");
    return device;
}

const SoundDevice& SoundDevice::Recorder()
{
    static const SoundDevice device("sndtemp");
    return device;
}

const SoundDevice& SoundDevice::Cutter()
{
    static const SoundDevice device("snd2");
    return device;
}

const SoundDevice& SoundDevice::Measure()
{
    static const SoundDevice device("sndlen");
    return device;
}

unsigned long SoundDevice::Send(std::string_view command, std::string& reply, IMciNotifyReceiver* notify)
{
    // Cleared first, so that text left from an earlier command is not taken for this one's answer.
    reply.clear();
    return MciSendString(command, &reply, notify);
}

unsigned long SoundDevice::CloseAll()
{
    std::string reply;
    return Send("close all", reply);
}

bool SoundDevice::SoundInUse()
{
    // A paused sound does not count as in use, since its mode word is neither of the two compared.
    const bool playing = Player().IsPlaying();
    const bool recording = Recorder().IsRecording();
    return playing || recording;
}

bool SoundDevice::WaveaudioCan(std::string_view what)
{
    std::string reply;
    // The error code is not looked at here; Can, by contrast, wants both code 0 and the exact
    // word.
    Send(Join("capability waveaudio can", what), reply);
    return reply == kReplyTrue;
}

// verb + alias + rest: "seek snd to 0".
unsigned long SoundDevice::Command(std::string_view verb, std::string_view rest) const
{
    std::string reply;
    return Send(Join(Join(verb, m_alias), rest), reply);
}

std::string SoundDevice::Status(std::string_view item) const
{
    std::string reply;
    Send(Join(Join("status", m_alias), item), reply);
    return reply;
}

MciOpened SoundDevice::Open(const std::string& path) const
{
    std::string reply;
    MciOpened opened;
    opened.error = Send("open " + MciQuotePath(path) + " type waveaudio alias " + m_alias, reply);
    // The reply is read as an id only on success; after an error deviceId stays 0.
    if (opened.error == 0) opened.deviceId = MciReplyNumber(reply);
    return opened;
}

unsigned long SoundDevice::OpenWithoutFile() const
{
    std::string reply;
    return Send("open waveaudio alias " + m_alias, reply);
}

unsigned long SoundDevice::Close() const { return Command("close"); }

bool SoundDevice::Can(std::string_view what) const
{
    std::string reply;
    return Send(Join(Join(Join("capability", m_alias), "can"), what), reply) == 0 && reply == kReplyTrue;
}

// Play, SeekTo, Position and Length carry bare numbers that the device takes in its current time
// format; this command makes them milliseconds.
unsigned long SoundDevice::UseMilliseconds() const { return Command("set", "time format milliseconds"); }

std::string SoundDevice::ModeText() const { return Status("mode"); }

bool SoundDevice::IsOpen() const
{
    std::string reply;
    // Goes by the error code, not by the mode word as IsPlaying and its siblings do.
    return Send(Join(Join("status", m_alias), "mode"), reply) == 0;
}

std::string SoundDevice::PositionText() const { return Status("position"); }

std::optional<std::uint32_t> SoundDevice::Position() const
{
    const std::string reply = PositionText();
    // An empty reply has to be caught before the conversion, which would turn it into 0, a valid
    // position at the start.
    if (reply.empty()) return std::nullopt;
    return MciReplyNumber(reply);
}

std::optional<std::uint32_t> SoundDevice::Length() const
{
    const std::string reply = Status("length");
    if (reply.empty()) return std::nullopt;
    return MciReplyNumber(reply);
}

unsigned long SoundDevice::Play(std::uint32_t fromMs, std::optional<std::uint32_t> toMs,
                                IMciNotifyReceiver* notify) const
{
    std::string command = "play " + m_alias + " from " + std::to_string(fromMs);
    // Without an end the "to" part is left out and play runs to the end of the sound; Play(500,
    // 2000) on the player sends "play snd from 500 to 2000 notify".
    if (toMs) command += " to " + std::to_string(*toMs);
    std::string reply;
    return Send(command + " notify", reply, notify);
}

unsigned long SoundDevice::Resume(IMciNotifyReceiver* notify) const
{
    std::string reply;
    return Send("resume " + m_alias, reply, notify);
}

unsigned long SoundDevice::Pause() const { return Command("pause"); }

unsigned long SoundDevice::Stop() const { return Command("stop"); }

unsigned long SoundDevice::SeekTo(std::uint32_t positionMs) const
{
    return Command("seek", "to " + std::to_string(positionMs));
}

unsigned long SoundDevice::Record(std::string_view fromMs) const
{
    std::string rest;
    // The trailing space parts the number from "overwrite": "1500" on the recorder gives "record
    // sndtemp from 1500 overwrite".
    if (!fromMs.empty()) rest = "from " + std::string(fromMs) + " ";
    return Command("record", rest + "overwrite");
}

unsigned long SoundDevice::Save(const std::string& path) const { return Command("save", MciQuotePath(path)); }

unsigned long SoundDevice::DeleteBefore(std::string_view toMs) const
{
    std::string reply;
    return Send("delete " + m_alias + " from 0 to " + std::string(toMs), reply);
}

unsigned long SoundDevice::DeleteAfter(std::string_view fromMs) const
{
    std::string reply;
    // With no "to" part, the deletion reaches to the end of the sound.
    return Send("delete " + m_alias + " from " + std::string(fromMs), reply);
}
