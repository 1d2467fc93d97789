#!/usr/bin/env bash
# CPU use of the program while Record runs for 10 s on the private sound
# server of tests/env, with the same wait without pauses for comparison.
#   PEL_BENCH_SECONDS  length of the recording (default 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-bench-record"
seconds="${PEL_BENCH_SECONDS:-10}"

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt" "$root/scripts/packages-test.txt"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELORAND_TESTS=OFF >/dev/null
cmake --build "$build" --target pel_ui -j8 >/dev/null
g++ -std=c++20 -O2 -Wall -Wextra -I "$root" $(wx-config --cxxflags core,base) \
    "$root/bench/record/RecordBench.cpp" \
    "$build/libpel_ui.a" "$build/libpel_batch.a" "$build/libpel_mixer.a" \
    "$build/platform/libpel_platform.a" "$build/core/libpel_core.a" \
    $(pkg-config --libs libpulse sndfile soxr) $(wx-config --libs core,base) -pthread \
    -o "$build/pel-bench-record"

"$root/tests/env/with-env.sh" "$build/pel-bench-record" "$seconds"
