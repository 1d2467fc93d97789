#!/usr/bin/env bash
# bench/configure.sh TARGET...: configures build-bench/ (a Release build
# with the benchmark programs and without the tests) and builds TARGETs.
# The run.sh scripts call it; PEL_JOBS limits the parallel jobs.
set -euo pipefail
source "$(dirname "$0")/../scripts/say-why.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release \
    -DPELORAND_TESTS=OFF -DPELORAND_BENCH=ON >/dev/null
cmake --build "$root/build-bench" -j "${PEL_JOBS:-$(nproc)}" --target "$@" >/dev/null
