#!/usr/bin/env bash
# The MCI engine against the private sound server of tests/env: how far the
# reported position is from what the output's monitor heard, how soon the
# first sound comes after "play", and the CPU it takes while playing and
# while a device is open and idle.
#   PEL_BENCH_RUNS  runs of the accuracy measurement (default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build-bench"
runs="${PEL_BENCH_RUNS:-3}"

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt" "$root/scripts/packages-test.txt"
"$root/bench/configure.sh" pel-bench-mci

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench() {
    "$root/tests/env/with-env.sh" "$out/bench/mci/pel-bench-mci" "$@"
}
for ((i = 1; i <= runs; i++)); do
    echo "accuracy, run $i:"
    bench accuracy "$work/pulses.wav"
done
bench cpu-play "$work/tone.wav"
bench cpu-idle "$work/tone.wav"
