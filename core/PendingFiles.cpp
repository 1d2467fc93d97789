#include "core/PendingFiles.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace files::pending {
namespace {

// A slot is free, being filled, or holds a name.
enum : int { kFree = 0, kFilling = 1, kHeld = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX]{};
};

// Enough for every worker of a run over many files with a file or two each.
constexpr int kSlots = 256;
// The signals that end a process by default and that a user or the session
// sends (Ctrl+C, Ctrl+\, kill, a closed terminal).
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
// Constant-initialised (all zero, in .bss): a run touches only the slots it uses,
// instead of a page of each at start-up.
constinit Slot g_slots[kSlots];

void OnEndingSignal(int signo) {
    const int saved = errno;
    RemoveAll();
    // Ends the process the way the signal would have.
    ::signal(signo, SIG_DFL);
    ::raise(signo);
    // The raised signal is blocked while its own handler runs, so this line is still reached; the
    // default action ends the process on return.
    errno = saved;
}

}  // namespace

int Add(const char* path) noexcept {
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(g_slots[i].path, path, length + 1);
        g_slots[i].state.store(kHeld);
        return i;
    }
    return -1;
}

void Forget(int slot) noexcept {
    if (slot >= 0 && slot < kSlots) g_slots[slot].state.store(kFree);
}

void RemoveAll() noexcept {
    for (Slot& slot : g_slots)
        if (slot.state.load() == kHeld) ::unlink(slot.path);
}

void RemoveOnEndingSignals() noexcept {
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int signo : kEndingSignals) sigaddset(&action.sa_mask, signo);
    for (int signo : kEndingSignals) ::sigaction(signo, &action, nullptr);
}

}  // namespace files::pending
