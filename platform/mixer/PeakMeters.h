#pragma once
// Levels of sound server sources, read from peak-detecting record streams
// (25 peaks a second, one float channel). A stream is opened on the first
// read of a source's level while metering is active, paused (corked) as soon
// as metering ends, and closed once nobody has read it for a second, so no
// input is held open longer than its meter is watched.
// Every call must hold the threaded main loop's lock (or run on its thread).

#include "platform/mixer/MixerApi.h"

#include <pulse/pulseaudio.h>

#include <map>
#include <memory>
#include <string>

class PeakMeters {
public:
    PeakMeters(pa_context* context, pa_mainloop_api* api) : m_context(context), m_api(api) {}
    ~PeakMeters() { CloseAll(); }
    PeakMeters(const PeakMeters&) = delete;
    PeakMeters& operator=(const PeakMeters&) = delete;

    void SetActive(bool active);
    // The highest peak since the previous read (else the last one), scaled
    // to 0..32767; 0 while inactive or before the first peak arrived.
    LONG Read(const std::string& source);
    void CloseAll();

private:
    struct Stream {
        PeakMeters* owner = nullptr;
        pa_stream* stream = nullptr;
        float pending = -1.0f;  // highest peak since the last read, -1 for none
        float last = 0.0f;
        pa_usec_t lastRead = 0;
    };

    static void OnRead(pa_stream* stream, size_t bytes, void* userdata);
    static void OnSweep(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv, void* userdata);
    std::unique_ptr<Stream> OpenStream(const std::string& source);
    static void Close(Stream& stream);
    void ScheduleSweep();

    pa_context* m_context;
    pa_mainloop_api* m_api;
    bool m_active = false;
    std::map<std::string, std::unique_ptr<Stream>> m_streams;
    pa_time_event* m_sweep = nullptr;
};
