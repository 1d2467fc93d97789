#!/usr/bin/env bash
# Installs what is missing, builds, starts a private X display and sound
# server, runs every test through CTest (also the core and platform tests
# built with AddressSanitizer and UndefinedBehaviorSanitizer, and a short
# fuzzing run of the file readers), and stops what it started.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
jobs=$(nproc)

scripts/ensure-packages.sh scripts/packages-build.txt scripts/packages-test.txt

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORAND_TESTS=ON
cmake --build build -j "$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPELORAND_GUI=OFF -DPELORAND_SANITIZE=ON
cmake --build build-asan -j "$jobs"

source tests/env/private-session.sh
trap stop_private_session EXIT
start_private_session

status=0
ctest --test-dir build --output-on-failure -j "$jobs" || status=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=1
if [[ -x tests/fuzz/run.sh ]]; then
    tests/fuzz/run.sh || status=1
fi
exit "$status"
