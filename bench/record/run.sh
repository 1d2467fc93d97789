#!/usr/bin/env bash
# CPU use of the program while Record runs for 10 s on the private sound
# server of tests/env, with the same wait without pauses for comparison.
#   PEL_SOUND_SERVER=pipewire runs it on PipeWire's server
#   PEL_BENCH_SECONDS  length of the recording (default 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds="${PEL_BENCH_SECONDS:-10}"

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt" "$root/scripts/packages-test.txt"
"$root/bench/configure.sh" pel-bench-record

# Once as the test session runs (a second program reads the microphone at
# 20 ms, so the server sends the capture in pieces of a few milliseconds),
# once with the microphone read by Pelorand alone, as on most desktops.
echo "== microphone also read at 20 ms latency (the test session)"
"$root/tests/env/with-env.sh" "$root/build-bench/bench/record/pel-bench-record" "$seconds"
echo "== microphone read by Pelorand alone (other readers at 200 ms)"
PEL_LOOPBACK_MS=200 "$root/tests/env/with-env.sh" "$root/build-bench/bench/record/pel-bench-record" "$seconds" paced
