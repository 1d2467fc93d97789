#!/usr/bin/env bash
# The waveform's costs: the summary of an hour of sound in each coding, and
# a full redraw of a 3-hour sound at the view's size, in a window on the
# private display of tests/env. The CPU of the window while playing and
# recording, with the view on screen, is what bench/record/run.sh prints.
#   PEL_BENCH_RUNS  runs per figure (default 5)
#   PEL_BENCH_DIR   work folder for the sound files (default build-bench/waveform-work)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs="${PEL_BENCH_RUNS:-5}"
work="${PEL_BENCH_DIR:-$root/build-bench/waveform-work}"

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt" "$root/scripts/packages-test.txt"
"$root/bench/configure.sh" pel-bench-waveform

"$root/tests/env/with-env.sh" "$root/build-bench/bench/waveform/pel-bench-waveform" "$work" "$runs"
