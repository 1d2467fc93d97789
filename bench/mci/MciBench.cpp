// Measures the MCI engine against the sound server it finds (PULSE_SERVER):
//   accuracy  reported position against what the output's monitor heard,
//             and the time from "play" to the first sound there
//   cpu-play  CPU time of the whole process while a sound plays (the
//             position is asked every 200 ms, as the window does)
//   cpu-idle  CPU time and wake-ups while a device is open and idle

#include <pulse/simple.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Block.h"
#include "core/SoundFiles.h"
#include "platform/mci/Mci.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRate = 8000;
constexpr int kPulseEveryMs = 250;
constexpr int kPulseMs = 4;
constexpr int kFirstPulseMs = 50;

double Seconds(Clock::time_point t)
{
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

bool WriteSound(const std::string& path, int ms, bool pulses)
{
    const std::size_t frames = static_cast<std::size_t>(kRate) * ms / 1000;
    auto block = Block::Allocate(frames * 2);
    if (!block) return false;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t inPeriod = i % (kRate * kPulseEveryMs / 1000);
        // The first pulse is long, so that the first sound shows even when
        // the very start of a stream does not reach the monitor.
        const int pulseMs = i < static_cast<std::size_t>(kRate * kPulseEveryMs / 1000) ? kFirstPulseMs : kPulseMs;
        double v = 0;
        if (!pulses)
            v = 8000 * std::sin(2 * M_PI * 440 * i / kRate);
        else if (inPeriod < static_cast<std::size_t>(kRate * pulseMs / 1000))
            v = 16000 * std::sin(2 * M_PI * 1000 * i / kRate);
        const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        (*block)[2 * i] = static_cast<std::uint8_t>(s & 0xff);
        (*block)[2 * i + 1] = static_cast<std::uint8_t>(s >> 8);
    }
    return WriteWaveFile(path, 1, *block) == 1;
}

std::string Ask(const std::string& command)
{
    std::string reply;
    if (unsigned long e = MciSendString(command, &reply, nullptr)) {
        std::fprintf(stderr, "\"%s\" failed: %lu\n", command.c_str(), e);
        std::exit(1);
    }
    return reply;
}

struct Notified final : IMciNotifyReceiver {
    std::atomic<int> count = 0;
    void OnMciNotify(unsigned, unsigned) override { ++count; }
};

double CpuSeconds(rusage& r)
{
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Onsets of the pulses as the output's monitor hears them, in wall time.
class MonitorCapture {
public:
    bool Start()
    {
        const pa_sample_spec ss{PA_SAMPLE_S16LE, kRate, 1};
        pa_buffer_attr attr{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                            static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), 80};
        int error = 0;
        m_pa = pa_simple_new(nullptr, "pel-bench", PA_STREAM_RECORD, "pel_out.monitor", "bench", &ss,
                             nullptr, &attr, &error);
        if (!m_pa) return false;
        m_thread = std::thread([this] { Run(); });
        return true;
    }
    std::vector<double> Stop()
    {
        m_stop = true;
        m_thread.join();
        pa_simple_free(m_pa);
        return m_onsets;
    }

private:
    void Run()
    {
        std::int16_t chunk[40];
        int quiet = kRate;  // frames since the last loud sample
        while (!m_stop) {
            int error = 0;
            if (pa_simple_read(m_pa, chunk, sizeof chunk, &error) < 0) return;
            const pa_usec_t latency = pa_simple_get_latency(m_pa, &error);
            const double end = Seconds(Clock::now()) - latency / 1e6;
            for (int i = 0; i < 40; ++i) {
                if (std::abs(chunk[i]) > 4000) {
                    if (quiet > kRate / 10) m_onsets.push_back(end - (40 - i) / double(kRate));
                    quiet = 0;
                } else {
                    ++quiet;
                }
            }
        }
    }

    pa_simple* m_pa = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::vector<double> m_onsets;
};

int Accuracy(const std::string& path)
{
    if (!WriteSound(path, 3000, true)) return 1;
    MonitorCapture capture;
    if (!capture.Start()) {
        std::fprintf(stderr, "cannot capture pel_out.monitor\n");
        return 1;
    }
    Ask("open \"" + path + "\" type waveaudio alias snd");
    std::this_thread::sleep_for(500ms);  // let the capture settle
    Notified notified;
    std::vector<std::pair<double, long>> polls;  // wall time, reported position
    const double played = Seconds(Clock::now());
    std::string reply;
    MciSendString("play snd from 0 notify", &reply, &notified);
    polls.emplace_back(played, 0);  // nothing can have been heard before "play"
    const auto deadline = Clock::now() + 10s;
    while (notified.count == 0 && Clock::now() < deadline) {
        const double t0 = Seconds(Clock::now());
        const long p = std::atol(Ask("status snd position").c_str());
        polls.emplace_back((t0 + Seconds(Clock::now())) / 2, p);
        std::this_thread::sleep_for(2ms);
    }
    std::this_thread::sleep_for(300ms);
    const auto onsets = capture.Stop();
    Ask("close snd");
    if (onsets.empty() || polls.size() < 2) {
        std::fprintf(stderr, "nothing heard\n");
        return 1;
    }
    // The first sound is the first pulse's onset. Every later pulse belongs
    // to the place nearest to the position reported when it was heard (the
    // pulses are 250 ms apart, errors far smaller).
    std::printf("first sound after \"play\": %.1f ms\n", (onsets[0] - played) * 1000);
    double worst = 0, sum = 0;
    int n = 0;
    for (std::size_t k = 1; k < onsets.size(); ++k) {
        const double t = onsets[k];
        auto after = std::lower_bound(polls.begin(), polls.end(), std::make_pair(t, 0L));
        if (after == polls.begin() || after == polls.end()) continue;
        const auto before = after - 1;
        const double f = (t - before->first) / (after->first - before->first);
        const double reported = before->second + f * (after->second - before->second);
        const double error = reported - kPulseEveryMs * std::round(reported / kPulseEveryMs);
        worst = std::max(worst, std::abs(error));
        sum += error;
        ++n;
    }
    std::printf("position when a pulse was heard, minus its place: mean %+.1f ms, worst %.1f ms over %d pulses\n",
                n ? sum / n : 0.0, worst, n);
    std::printf("notices: %d\n", notified.count.load());
    return 0;
}

int CpuWhilePlaying(const std::string& path)
{
    if (!WriteSound(path, 10000, false)) return 1;
    Ask("open \"" + path + "\" type waveaudio alias snd");
    Notified notified;
    rusage r;
    const double cpu0 = CpuSeconds(r);
    const auto t0 = Clock::now();
    std::string reply;
    MciSendString("play snd from 0 notify", &reply, &notified);
    while (notified.count == 0 && Clock::now() < t0 + 20s) {
        Ask("status snd position");
        Ask("status snd mode");
        std::this_thread::sleep_for(200ms);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds(r) - cpu0;
    std::printf("playing %.1f s: CPU %.3f s = %.2f %% of one core\n", wall, cpu, 100 * cpu / wall);
    Ask("close snd");
    return 0;
}

int CpuWhileIdle(const std::string& path)
{
    if (!WriteSound(path, 1000, false)) return 1;
    Ask("open \"" + path + "\" type waveaudio alias snd");
    rusage r0, r1;
    const double cpu0 = CpuSeconds(r0);
    std::this_thread::sleep_for(5s);
    const double cpu = CpuSeconds(r1) - cpu0;
    std::printf("open and idle 5 s: CPU %.4f s, context switches %ld (all threads of the process)\n", cpu,
                (r1.ru_nvcsw + r1.ru_nivcsw) - (r0.ru_nvcsw + r0.ru_nivcsw));
    Ask("close snd");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s accuracy|cpu-play|cpu-idle work.wav\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "accuracy") return Accuracy(argv[2]);
    if (mode == "cpu-play") return CpuWhilePlaying(argv[2]);
    if (mode == "cpu-idle") return CpuWhileIdle(argv[2]);
    return 2;
}
