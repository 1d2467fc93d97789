/*
 * Commands come in through Send, which parses them, lets Execute pick the handler for the verb
 * and, once the lock is released, hands out the notices the handler gathered. Backend callbacks
 * come in from the other side, find their device by stream token, and store samples or end the
 * operation. Both sides meet in EndActivity, which fixes the position, drops the stream and queues
 * the notice. m_mutex guards the device list and what is in it; m_changed wakes threads waiting
 * for an operation to end or for notices to be handed out.
 */
#include "platform/mci/MciEngine.h"

#include <algorithm>
#include <new>

#include "platform/mci/MciErrors.h"

namespace {

// Set while this thread delivers notices for the backend, so that a
// receiver closing a device from there does not wait for itself.
thread_local bool t_deliveringFromBackend = false;

// Folds ASCII letters only, so other bytes must match exactly; aliases of different lengths are
// never equal.
bool SameAlias(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// A lost or absent server keeps its own code whatever was tried; any other status becomes the code
// the caller passes in `refused`.
unsigned long FromStatus(audio::AudioStatus status, unsigned long refused)
{
    return status == audio::AudioStatus::NoServer ? MCIERR_NO_SOUND_SERVER : refused;
}

// A position argument within the sound: 0 .. length in milliseconds.
bool InSound(std::int64_t ms, const SoundData& sound)
{
    return ms >= 0 && static_cast<std::uint64_t>(ms) <= sound.LengthMs();
}

constexpr char kModePlaying[] = "playing";
constexpr char kModePaused[] = "paused";
constexpr char kModeStopped[] = "stopped";
constexpr char kModeRecording[] = "recording";
constexpr char kAnswerTrue[] = "true";
constexpr char kAnswerFalse[] = "false";

}  // namespace

MciEngine::MciEngine(std::shared_ptr<audio::IAudioBackend> backend) : m_backend(std::move(backend))
{
    m_backend->SetListener(this);
}

// The listener is removed without the lock, because a callback already under way needs m_mutex to
// go on; it then sees m_closing and leaves. The last wait is for a callback that got past that
// check and is still delivering, since it touches m_mutex and m_changed once more at its end.
MciEngine::~MciEngine()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        m_devices.clear();  // stops every stream; nobody is told any more
    }
    m_backend->SetListener(nullptr);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_backendDeliveries == 0; });
}

unsigned long MciEngine::Send(std::string_view command, std::string* reply,
                              IMciNotifyReceiver* receiver)
{
    if (reply) reply->clear();
    MciCommand c;
    if (auto e = ParseMciCommand(command, c)) return e;

    Notices notices;
    std::string answer;
    std::unique_lock lock(m_mutex);
    const Outcome o = Execute(c, receiver, answer, notices);
    if (o.error == 0) {
        if (c.notify && receiver && !o.noticeLater)
            notices.push_back({receiver, MCI_NOTIFY_SUCCESSFUL, o.deviceId});
        // The wait releases the lock, so the event thread can finish its receivers and count
        // itself out. Without the thread flag, a receiver that closes a device from its notice
        // would wait for its own delivery.
        if (c.verb == MciVerb::Close && !t_deliveringFromBackend)
            m_changed.wait(lock, [&] { return m_backendDeliveries == 0; });
        // Looks the device up by id each time, as another thread may close it meanwhile and leave
        // a pointer dangling. If play started with runs at 3, EndActivity makes it 4 and the wait
        // is over, even if a new play has begun by then.
        if (c.wait && o.waitForEnd) {
            m_changed.wait(lock, [&] {
                const Device* d = FindById(o.deviceId);
                return !d || d->runs != o.runs;
            });
        }
    }
    lock.unlock();
    // Notices go out on failure too: a play the backend refuses has already ended the operation
    // before it, and that one's receiver must hear of it.
    Deliver(notices);
    if (reply && o.error == 0) *reply = answer.substr(0, MCI_REPLY_MAX);
    return o.error;
}

// Runs with m_mutex held. Open and close come first because open has no device yet and close is
// the one verb that accepts "all"; a capability query on the device type needs no open device
// either. The verbs after that can rely on a found device.
MciEngine::Outcome MciEngine::Execute(const MciCommand& c, IMciNotifyReceiver* receiver,
                                      std::string& reply, Notices& notices)
{
    if (c.verb == MciVerb::Open) return Open(c, reply);
    if (c.verb == MciVerb::Close) return Close(c, notices);
    if (c.target == MciTarget::All) return {MCIERR_ALL_NOT_ALLOWED};
    if (c.verb == MciVerb::Capability && c.target == MciTarget::DeviceType)
        return Capability(c, nullptr, reply);
    Device* d = c.target == MciTarget::Alias ? Find(c.name) : nullptr;
    if (!d) return {MCIERR_NOT_OPEN};
    switch (c.verb) {
    case MciVerb::Play: return Play(c, *d, receiver, notices);
    case MciVerb::Record: return Record(c, *d, receiver, notices);
    case MciVerb::Pause: return Pause(*d, true, c, receiver, notices);
    case MciVerb::Resume: return Pause(*d, false, c, receiver, notices);
    case MciVerb::Stop: EndActivity(*d, MCI_NOTIFY_ABORTED, notices); return {0, d->id};
    case MciVerb::Seek: return Seek(c, *d, notices);
    case MciVerb::Delete: return Delete(c, *d, notices);
    case MciVerb::Status: return Status(c, *d, reply);
    case MciVerb::Capability: return Capability(c, d, reply);
    case MciVerb::Set: return {0, d->id};  // milliseconds is the only format
    // Does not end a running operation, so a save during a recording writes what has been captured
    // so far. The lock is held throughout, which keeps new samples out until the file is written.
    case MciVerb::Save: {
        const std::string path = c.path ? *c.path : d->path;
        if (!c.path && path.empty()) return {MCIERR_NO_FILE_NAME};
        return {d->sound.Save(path), d->id};
    }
    default: return {MCIERR_UNKNOWN_COMMAND};
    }
}

MciEngine::Outcome MciEngine::Open(const MciCommand& c, std::string& reply)
{
    if (Find(c.name)) return {MCIERR_ALIAS_IN_USE};
    // A sound file is measured, cut and saved without a server (a recording
    // cut off by a lost server must still show); playing and recording it
    // look for one.
    if (!c.path && m_backend->Connect() != audio::AudioStatus::Ok) return {MCIERR_NO_SOUND_SERVER};
    // The device stays local until it is complete, so a file that fails to load leaves no entry
    // behind and uses up no id.
    auto d = std::make_unique<Device>();
    if (c.path) {
        if (auto e = SoundData::Load(*c.path, d->sound)) return {e};
        d->path = *c.path;
    }
    d->id = m_nextId++;
    d->alias = c.name;
    reply = std::to_string(d->id);
    const unsigned id = d->id;
    m_devices.push_back(std::move(d));
    return {0, id};
}

MciEngine::Outcome MciEngine::Close(const MciCommand& c, Notices& notices)
{
    if (c.target == MciTarget::All) {
        // Ending each device first queues its ABORTED notice and wakes threads waiting on it;
        // clearing the list alone would lose the notices. With nothing open, "close all" still
        // succeeds, with device id 0.
        for (auto& d : m_devices) EndActivity(*d, MCI_NOTIFY_ABORTED, notices);
        m_devices.clear();
        return {};
    }
    Device* d = c.target == MciTarget::Alias ? Find(c.name) : nullptr;
    if (!d) return {MCIERR_NOT_OPEN};
    EndActivity(*d, MCI_NOTIFY_ABORTED, notices);
    // Copied out because `d` dangles after the erase.
    const unsigned id = d->id;
    std::erase_if(m_devices, [&](const auto& p) { return p.get() == d; });
    m_changed.notify_all();
    return {0, id};
}

// The range checks come before EndActivity, so a bad argument leaves the running operation alone.
// Once that is past, a failure leaves the device idle at the place where the earlier operation
// stopped.
MciEngine::Outcome MciEngine::Play(const MciCommand& c, Device& d, IMciNotifyReceiver* receiver,
                                   Notices& notices)
{
    const SoundData& s = d.sound;
    if ((c.from && !InSound(*c.from, s)) || (c.to && !InSound(*c.to, s)))
        return {MCIERR_OUT_OF_RANGE};
    // Without "from", play goes on from the current place, also when it replaces a running play.
    // After a play to the end that place is the end, so a plain second play has nothing left and
    // succeeds at once.
    const std::uint64_t from = c.from ? s.MsToFrame(*c.from) : std::min(CurrentFrame(d), s.Frames());
    const std::uint64_t to = c.to ? s.MsToFrame(*c.to) : s.Frames();
    if (to < from) return {MCIERR_OUT_OF_RANGE};

    EndActivity(d, d.activity == Activity::Playing ? MCI_NOTIFY_SUPERSEDED : MCI_NOTIFY_ABORTED,
                notices);
    // noticeLater stays false here, so Send itself queues the SUCCESSFUL notice, and "wait" has
    // nothing to wait for.
    if (from == to) {
        d.position = to;  // nothing to play: done at once
        return {0, d.id};
    }
    std::shared_ptr<const audio::IFrameSource> frames;
    try {
        frames = s.Source(from, to);
    } catch (const std::bad_alloc&) {
        return {MCIERR_OUT_OF_MEMORY};
    }
    // A fresh token for each stream makes a late callback of a replaced stream match no device. A
    // callback from the event thread has to wait for m_mutex, so it finds the token already stored
    // in the device.
    const audio::StreamToken token = m_nextToken++;
    audio::AudioStatus status = audio::AudioStatus::Ok;
    auto stream = m_backend->Play(s.Spec(), std::move(frames), token, status);
    if (!stream) return {FromStatus(status, MCIERR_CANNOT_PLAY)};
    d.playback = std::move(stream);
    d.token = token;
    d.activity = Activity::Playing;
    d.playFrom = from;
    d.playTo = to;
    d.heardUpTo = from;
    TakeOver(d, c.notify, receiver);
    // runs is read after EndActivity has counted the replaced operation, so "wait" waits for this
    // play and not the former one.
    return {0, d.id, true, true, d.runs};
}

MciEngine::Outcome MciEngine::Record(const MciCommand& c, Device& d,
                                     IMciNotifyReceiver* receiver, Notices& notices)
{
    const SoundData& s = d.sound;
    if (c.from && !InSound(*c.from, s)) return {MCIERR_OUT_OF_RANGE};
    const std::uint64_t from = c.from ? s.MsToFrame(*c.from) : std::min(CurrentFrame(d), s.Frames());
    std::optional<std::uint64_t> left;
    if (c.to) {
        // "to" may lie past the end: recording lengthens the sound.
        if (*c.to < 0) return {MCIERR_OUT_OF_RANGE};
        // The cap keeps ms * rate within 64 bits for rates below 2^24. For a 2000 ms sound at 8000
        // frames per second, "to 5000" gives 5000 * 8000 / 1000 = 40000; starting at the end,
        // frame 16000, leaves 24000 frames to record. Within the sound MsToFrame is used, as it
        // maps the full length to the exact last frame.
        const auto ms = std::min<std::uint64_t>(*c.to, 1ull << 40);
        const std::uint64_t to =
            ms <= s.LengthMs() ? s.MsToFrame(ms) : ms * s.Spec().rate / 1000;
        if (to < from) return {MCIERR_OUT_OF_RANGE};
        left = to - from;
    }

    EndActivity(d, d.activity == Activity::Recording ? MCI_NOTIFY_SUPERSEDED : MCI_NOTIFY_ABORTED,
                notices);
    // Set before the backend is asked, so the device stands at `from` even if the capture is
    // refused or there is nothing to record.
    d.position = from;
    if (left && *left == 0) return {0, d.id};
    const audio::StreamToken token = m_nextToken++;
    audio::AudioStatus status = audio::AudioStatus::Ok;
    auto stream = m_backend->Capture(s.Spec(), token, status);
    if (!stream) return {FromStatus(status, MCIERR_CANNOT_RECORD)};
    d.capture = std::move(stream);
    d.token = token;
    d.activity = Activity::Recording;
    d.recordAt = from;
    d.recordLeft = left;
    d.overwrite = c.overwrite;
    TakeOver(d, c.notify, receiver);
    return {0, d.id, true, true, d.runs};
}

MciEngine::Outcome MciEngine::Pause(Device& d, bool paused, const MciCommand& c,
                                    IMciNotifyReceiver* receiver, Notices& notices)
{
    if (d.activity == Activity::Idle) return {0, d.id};
    if (d.paused != paused) {
        // Must run before d.paused is set: from then on CurrentFrame returns the stored heardUpTo
        // without asking the stream.
        if (paused) d.heardUpTo = CurrentFrame(d);  // the place to report while paused
        if (d.playback) d.playback->SetPaused(paused);
        if (d.capture) d.capture->SetPaused(paused);
        d.paused = paused;
    }
    // "resume ... notify" takes over the notice of the running operation.
    if (!paused && c.notify && receiver) {
        // The former receiver is told before TakeOver replaces it, or its notice would be lost.
        // This also happens when the operation was not paused at all.
        if (d.pending) {
            notices.push_back({d.pending->receiver, MCI_NOTIFY_SUPERSEDED, d.id});
            d.pending.reset();
        }
        TakeOver(d, true, receiver);
        return {0, d.id, true, true, d.runs};
    }
    // A "pause ... notify" ends here with noticeLater false: its own notice goes out at once, and
    // the one pending for the running operation stays in place.
    return {0, d.id};
}

// Leaves the device idle at the new place; a running play does not go on from there. A position
// outside the sound is refused before anything is stopped.
MciEngine::Outcome MciEngine::Seek(const MciCommand& c, Device& d, Notices& notices)
{
    const SoundData& s = d.sound;
    std::uint64_t frame = 0;
    switch (c.seekTo) {
    case MciSeekTo::Start: frame = 0; break;
    case MciSeekTo::End: frame = s.Frames(); break;
    case MciSeekTo::Position:
        if (!InSound(*c.to, s)) return {MCIERR_OUT_OF_RANGE};
        frame = s.MsToFrame(*c.to);
        break;
    }
    EndActivity(d, MCI_NOTIFY_ABORTED, notices);
    d.position = frame;
    return {0, d.id};
}

MciEngine::Outcome MciEngine::Delete(const MciCommand& c, Device& d, Notices& notices)
{
    SoundData& s = d.sound;
    if ((c.from && !InSound(*c.from, s)) || (c.to && !InSound(*c.to, s)))
        return {MCIERR_OUT_OF_RANGE};
    // A recording must be over before frames are removed, since its recordAt would no longer point
    // to the same place in the sound.
    EndActivity(d, MCI_NOTIFY_ABORTED, notices);
    const std::uint64_t from = c.from ? s.MsToFrame(*c.from) : 0;
    const std::uint64_t to = c.to ? s.MsToFrame(*c.to) : s.Frames();
    if (to < from) return {MCIERR_OUT_OF_RANGE};
    try {
        s.Erase(from, to);
    } catch (const std::bad_alloc&) {
        return {MCIERR_OUT_OF_MEMORY};
    }
    // Deleting frames 4000 to 6000 of 10000 leaves 8000 and the position at 4000, where the part
    // after the cut now begins. Deleting everything leaves it at 0.
    d.position = std::min(from, s.Frames());
    return {0, d.id};
}

MciEngine::Outcome MciEngine::Status(const MciCommand& c, Device& d, std::string& reply)
{
    switch (c.item) {
    case MciStatusItem::Mode:
        // Paused is a flag beside the activity, so a paused play and a paused recording give the
        // same answer.
        if (d.activity == Activity::Idle)
            reply = kModeStopped;
        else if (d.paused)
            reply = kModePaused;
        else
            reply = d.activity == Activity::Playing ? kModePlaying : kModeRecording;
        break;
    case MciStatusItem::Position:
        reply = std::to_string(d.sound.FrameToMs(std::min(CurrentFrame(d), d.sound.Frames())));
        break;
    case MciStatusItem::Length: reply = std::to_string(d.sound.LengthMs()); break;
    case MciStatusItem::Ready: reply = kAnswerTrue; break;
    }
    return {0, d.id};
}

MciEngine::Outcome MciEngine::Capability(const MciCommand& c, Device* d, std::string& reply)
{
    // Without a device the question is asked for the format of a new, empty sound, and the outcome
    // carries device id 0.
    const audio::StreamSpec spec = d ? d->sound.Spec() : SoundData().Spec();
    bool can = true;
    switch (c.capability) {
    case MciCapability::CanPlay: can = m_backend->CanPlay(spec); break;
    case MciCapability::CanRecord: can = m_backend->CanRecord(spec); break;
    case MciCapability::CanSave: can = true; break;
    }
    reply = can ? kAnswerTrue : kAnswerFalse;
    return {0, d ? d->id : 0};
}

// Holds the lock throughout, so the totals and the frames belong to the same state even during a
// recording. The totals are filled in before the range is looked at: an empty range, such as 0 to
// 0, succeeds and serves to ask for the length alone.
unsigned long MciEngine::ReadFrames(std::string_view alias, std::uint64_t from, std::uint64_t to,
                                    MciSoundFrames& out, bool stored)
{
    out = MciSoundFrames{};
    std::lock_guard lock(m_mutex);
    Device* d = Find(alias);
    if (!d) return MCIERR_NOT_OPEN;
    const std::uint64_t frames = d->sound.Frames();
    out.channels = d->sound.Spec().channels;
    out.framesPerSecond = d->sound.Format().nSamplesPerSec;
    out.totalFrames = frames;
    out.recording = d->activity == Activity::Recording;
    out.recordingAt = out.recording ? d->recordAt : 0;
    out.recordedTo = d->recordAt;
    // With 1000 frames, a request for 900 to 5000 gives the last 100.
    to = std::min(to, frames);
    if (from >= to) return 0;
    try {
        if (stored)
            out.stored = d->sound.StoredBytes(from, to);
        else
            out.samples = d->sound.Decode(from, to);
    } catch (const std::bad_alloc&) {
        return MCIERR_OUT_OF_MEMORY;
    }
    return 0;
}

// The pointer stays good while the lock is held and the device is not closed; growing the list
// does not move devices, as it holds them by unique_ptr.
MciEngine::Device* MciEngine::Find(std::string_view alias)
{
    for (auto& d : m_devices)
        if (SameAlias(d->alias, alias)) return d.get();
    return nullptr;
}

MciEngine::Device* MciEngine::FindById(unsigned id)
{
    for (auto& d : m_devices)
        if (d->id == id) return d.get();
    return nullptr;
}

MciEngine::Device* MciEngine::FindByToken(audio::StreamToken token, Activity activity)
{
    // The activity must match as well, because an idle device keeps the token of its last stream.
    for (auto& d : m_devices)
        if (d->activity == activity && d->token == token) return d.get();
    return nullptr;
}

// While Playing, d.playback must be set. A play from 1000 to 5000 whose stream reports 6000 heard
// frames gives 5000, not 7000.
std::uint64_t MciEngine::CurrentFrame(Device& d)
{
    switch (d.activity) {
    case Activity::Playing:
        if (!d.paused) {
            // What has been heard, never going back while the play lasts.
            const std::uint64_t heard = d.playFrom + d.playback->HeardFrames();
            d.heardUpTo = std::max(d.heardUpTo, std::min(heard, d.playTo));
        }
        return d.heardUpTo;
    case Activity::Recording: return d.recordAt;
    case Activity::Idle: break;
    }
    return d.position;
}

// Needs m_mutex held, so it only queues the notice; the caller delivers it after unlocking. On an
// idle device it does nothing, which lets handlers call it without checking.
void MciEngine::EndActivity(Device& d, unsigned flags, Notices& notices)
{
    if (d.activity != Activity::Idle) {
        // Has to come before the resets, as CurrentFrame asks the playback stream.
        d.position = CurrentFrame(d);
        d.playback.reset();
        d.capture.reset();
        d.activity = Activity::Idle;
        d.paused = false;
        d.recordLeft.reset();
        // This count is what releases a command waiting with "wait".
        ++d.runs;
        m_changed.notify_all();
    }
    if (d.pending) {
        notices.push_back({d.pending->receiver, flags, d.id});
        d.pending.reset();
    }
}

// Without "notify" an earlier pending notice is left as it is; with it, the caller must have sent
// that one off first. EndActivity supplies its own flags in place of those stored here.
void MciEngine::TakeOver(Device& d, bool notify, IMciNotifyReceiver* receiver)
{
    if (notify && receiver) d.pending = Notice{receiver, MCI_NOTIFY_SUCCESSFUL, d.id};
}

// Call without m_mutex: a receiver may send commands of its own, and those take the lock.
void MciEngine::Deliver(const Notices& notices)
{
    for (const auto& n : notices) n.receiver->OnMciNotify(n.flags, n.deviceId);
}

// The callbacks raise m_backendDeliveries only when they have notices, so the early return must
// not lower it. They raise it in the same locked section that ends the operation, leaving no
// moment when a close could see zero with a notice still to come.
void MciEngine::DeliverFromBackend(Notices notices)
{
    if (notices.empty()) return;
    t_deliveringFromBackend = true;
    Deliver(notices);
    t_deliveringFromBackend = false;
    std::lock_guard lock(m_mutex);
    --m_backendDeliveries;
    // Signalled under the lock, so the destructor cannot finish its wait and destroy m_changed in
    // the middle of the call.
    m_changed.notify_all();
}

void MciEngine::OnPlaybackDrained(audio::StreamToken token)
{
    Notices notices;
    {
        std::lock_guard lock(m_mutex);
        Device* d = m_closing ? nullptr : FindByToken(token, Activity::Playing);
        if (!d) return;
        // Puts the final position exactly at the end of the range, even if the stream's own count
        // lags behind.
        d->heardUpTo = d->playTo;
        // Destroys the stream from within its own callback, so a backend has to allow that.
        EndActivity(*d, MCI_NOTIFY_SUCCESSFUL, notices);
        if (!notices.empty()) ++m_backendDeliveries;
    }
    DeliverFromBackend(std::move(notices));
}

void MciEngine::OnStreamFailed(audio::StreamToken token)
{
    Notices notices;
    {
        std::lock_guard lock(m_mutex);
        Device* d = nullptr;
        if (!m_closing) {
            // The token does not say which kind of stream failed, so both are tried. The position
            // stays at what was heard or recorded up to then.
            d = FindByToken(token, Activity::Playing);
            if (!d) d = FindByToken(token, Activity::Recording);
        }
        if (!d) return;
        EndActivity(*d, MCI_NOTIFY_FAILURE, notices);
        if (!notices.empty()) ++m_backendDeliveries;
    }
    DeliverFromBackend(std::move(notices));
}

void MciEngine::OnCaptured(audio::StreamToken token, std::span<const std::int16_t> samples)
{
    Notices notices;
    {
        std::lock_guard lock(m_mutex);
        Device* d = m_closing ? nullptr : FindByToken(token, Activity::Recording);
        if (!d) return;
        const std::uint32_t channels = d->sound.Spec().channels;
        // Samples are interleaved: 960 in stereo are 480 frames. With recordLeft at 100, the first
        // 200 samples are stored, the rest is dropped and the recording ends as successful.
        std::uint64_t frames = samples.size() / channels;
        if (d->recordLeft) frames = std::min(frames, *d->recordLeft);
        const auto part = samples.first(frames * channels);
        try {
            if (d->overwrite)
                d->sound.Overwrite(d->recordAt, part);
            else
                d->sound.Insert(d->recordAt, part);
            // Moves on only after the samples are stored, so running out of memory ends the
            // recording at the last frame kept.
            d->recordAt += frames;
            if (d->recordLeft) *d->recordLeft -= frames;
            if (d->recordLeft && *d->recordLeft == 0)
                EndActivity(*d, MCI_NOTIFY_SUCCESSFUL, notices);
        } catch (const std::bad_alloc&) {
            EndActivity(*d, MCI_NOTIFY_FAILURE, notices);
        }
        if (!notices.empty()) ++m_backendDeliveries;
    }
    DeliverFromBackend(std::move(notices));
}
