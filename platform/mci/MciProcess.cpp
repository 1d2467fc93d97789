// The process-wide entry points over one engine, made on first use.
#include <mutex>

#include "platform/audio/PulseBackend.h"
#include "platform/mci/Mci.h"
#include "platform/mci/MciEngine.h"

namespace {

// Guards the pointer alone, not the engine's work, so a receiver may use the entry points during a
// notice.
std::mutex g_engineMutex;
std::shared_ptr<MciEngine> g_engine;

}  // namespace

// The returned shared_ptr keeps the engine alive for the length of a call, even if another one is
// put in its place meanwhile.
std::shared_ptr<MciEngine> MciProcessEngine()
{
    std::lock_guard lock(g_engineMutex);
    if (!g_engine) g_engine = std::make_shared<MciEngine>(std::make_shared<audio::PulseBackend>());
    return g_engine;
}

std::shared_ptr<MciEngine> MciSetProcessEngine(std::shared_ptr<MciEngine> engine)
{
    std::lock_guard lock(g_engineMutex);
    // The old engine leaves with the caller, so its destructor, which waits for receivers, does
    // not run under this lock.
    std::swap(g_engine, engine);
    return engine;
}

unsigned long MciReadFrames(std::string_view alias, std::uint64_t from, std::uint64_t to, MciSoundFrames& out)
{
    return MciProcessEngine()->ReadFrames(alias, from, to, out);
}

unsigned long MciReadStoredFrames(std::string_view alias, std::uint64_t from, std::uint64_t to,
                                  MciSoundFrames& out)
{
    return MciProcessEngine()->ReadFrames(alias, from, to, out, true);
}

unsigned long MciSendString(std::string_view command, std::string* reply,
                            IMciNotifyReceiver* receiver)
{
    return MciProcessEngine()->Send(command, reply, receiver);
}
