#pragma once
// Names of unfinished files that must not outlive the process: a hidden
// temporary beside a target, while it is written. The list can be read from
// a signal handler, so an interrupted run removes what it began.

namespace files::pending {

// Remembers `path` until Forget; -1 when the list is full or the name too
// long (the file is then simply not removed on a signal).
int Add(const char* path) noexcept;
void Forget(int slot) noexcept;
// Removes every remembered file (async-signal-safe).
void RemoveAll() noexcept;
// SIGINT, SIGQUIT, SIGTERM and SIGHUP remove the remembered files and then end the
// process by the same signal, as it would have ended without the handler.
void RemoveOnEndingSignals() noexcept;

}  // namespace files::pending
