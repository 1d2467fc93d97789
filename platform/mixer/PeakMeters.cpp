/*
 * Turns sound server sources into level readings by keeping one peak-detecting record stream per
 * source in m_streams. Read opens a stream on demand and stamps it, OnRead gathers peaks into it
 * on the loop thread, and the next Read takes the gathered peak away. A single timer, armed when a
 * stream is opened and re-armed by OnSweep while streams remain, closes those that went unread or
 * failed. The lock described in the header is what keeps Read and the callbacks from touching a
 * Stream at the same time.
 */
#include "platform/mixer/PeakMeters.h"

#include "platform/audio/ServerConnection.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr pa_usec_t kIdleClose = 1000 * PA_USEC_PER_MSEC;
// Shorter than kIdleClose, so an unread stream closes about 1 to 1.25 seconds after its last read.
constexpr pa_usec_t kSweepPeriod = 250 * PA_USEC_PER_MSEC;
constexpr uint32_t kPeaksPerSecond = 25;

}  // namespace

void PeakMeters::SetActive(bool active)
{
    m_active = active;
    for (auto it = m_streams.begin(); it != m_streams.end();) {
        pa_stream* handle = it->second->stream;
        if (pa_stream_get_state(handle) == PA_STREAM_READY) {
            // The pause is requested without waiting for the answer; dropping our reference does
            // not cancel the request.
            if (pa_operation* op = pa_stream_cork(handle, active ? 0 : 1, nullptr, nullptr)) pa_operation_unref(op);
            ++it;
        } else if (!active) {
            // Not connected yet, so it cannot be paused: close it instead.
            Close(*it->second);
            it = m_streams.erase(it);
        } else {
            ++it;
        }
    }
}

LONG PeakMeters::Read(const std::string& source)
{
    if (!m_active || source.empty()) return 0;
    auto it = m_streams.find(source);
    if (it == m_streams.end()) {
        auto stream = OpenStream(source);
        if (!stream) return 0;
        // Moving the pointer into the map leaves the Stream at its address, which OnRead already
        // holds as its userdata.
        it = m_streams.emplace(source, std::move(stream)).first;
        ScheduleSweep();
    }
    Stream& stream = *it->second;
    stream.lastRead = pa_rtclock_now();
    if (stream.pending >= 0.0f) {
        stream.last = stream.pending;
        // Taking the peak resets it to "none", so a Read before the next piece arrives repeats
        // `last` instead of dropping to 0.
        stream.pending = -1.0f;
    }
    // A peak of 0.5 gives 16383.5, rounded to 16384; peaks above 1.0 are held at 32767.
    return static_cast<LONG>(std::lround(std::clamp(stream.last, 0.0f, 1.0f) * 32767.0f));
}

std::unique_ptr<PeakMeters::Stream> PeakMeters::OpenStream(const std::string& source)
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kPeaksPerSecond, 1};
    pa_proplist* properties = audio::ServerConnection::StreamProperties("Peak meter");
    pa_stream* handle = pa_stream_new_with_proplist(m_context, "Peak meter", &spec, nullptr, properties);
    pa_proplist_free(properties);
    if (!handle) return nullptr;

    auto stream = std::make_unique<Stream>();
    stream->owner = this;
    stream->stream = handle;
    stream->lastRead = pa_rtclock_now();
    pa_stream_set_read_callback(handle, &PeakMeters::OnRead, stream.get());

    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    // Asks for one-sample pieces, 40 ms apart at 25 peaks a second, instead of large late blocks.
    attr.fragsize = sizeof(float);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                                      PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(handle, source.c_str(), &attr, flags) < 0) {
        Close(*stream);
        return nullptr;
    }
    return stream;
}

// Every piece is dropped as soon as it is read: a piece kept for the next
// call would stop the client library from tearing down a lost connection.
void PeakMeters::OnRead(pa_stream* handle, size_t, void* userdata)
{
    auto& stream = *static_cast<Stream*>(userdata);
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(handle) > 0 && pa_stream_peek(handle, &data, &bytes) == 0 && bytes > 0) {
        // Null data with a nonzero size is a hole in the stream: it holds no samples but still has
        // to be dropped.
        if (data) {
            const auto* samples = static_cast<const float*>(data);
            for (size_t i = 0; i < bytes / sizeof(float); ++i)
                stream.pending = std::max(stream.pending, std::fabs(samples[i]));
        }
        pa_stream_drop(handle);
    }
}

void PeakMeters::Close(Stream& stream)
{
    audio::ServerConnection::CloseStream(stream.stream);
    stream.stream = nullptr;
}

void PeakMeters::CloseAll()
{
    for (auto& [source, stream] : m_streams) Close(*stream);
    m_streams.clear();
    if (m_sweep) {
        m_api->time_free(m_sweep);
        m_sweep = nullptr;
    }
}

void PeakMeters::ScheduleSweep()
{
    // One timer serves all the streams, so a second stream opened while it runs arms nothing.
    if (!m_sweep) m_sweep = pa_context_rttime_new(m_context, pa_rtclock_now() + kSweepPeriod, &PeakMeters::OnSweep, this);
}

void PeakMeters::OnSweep(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* userdata)
{
    auto& self = *static_cast<PeakMeters*>(userdata);
    const pa_usec_t now = pa_rtclock_now();
    for (auto it = self.m_streams.begin(); it != self.m_streams.end();) {
        const auto state = pa_stream_get_state(it->second->stream);
        if (now - it->second->lastRead > kIdleClose || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
            Close(*it->second);
            it = self.m_streams.erase(it);
        } else {
            ++it;
        }
    }
    if (self.m_streams.empty()) {
        api->time_free(event);
        self.m_sweep = nullptr;
    } else {
        // A time event fires once, so it is set again for as long as streams remain.
        pa_context_rttime_restart(self.m_context, event, now + kSweepPeriod);
    }
}
