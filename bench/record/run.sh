#!/usr/bin/env bash
# CPU use of the program while Record runs for 10 s on the private sound
# server of tests/env, with the same wait without pauses for comparison.
#   PEL_BENCH_SECONDS  length of the recording (default 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds="${PEL_BENCH_SECONDS:-10}"

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt" "$root/scripts/packages-test.txt"
"$root/bench/configure.sh" pel-bench-record

"$root/tests/env/with-env.sh" "$root/build-bench/bench/record/pel-bench-record" "$seconds"
