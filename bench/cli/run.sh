#!/usr/bin/env bash
# Process overhead of a batch conversion: N runs of pelorand converting a
# tiny wave file (0.1 s) to A-law, against /bin/true, cp, and the same
# conversion repeated inside one process. Target: under 10 ms overhead.
#   bench/cli/run.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-200}

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt"
"$root/bench/configure.sh" pelorand pel-bench-convert-loop
build="$root/build-bench/app"
loop="$root/build-bench/bench/cli/pel-bench-convert-loop"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$loop" make "$work/in.wav"
unset DISPLAY WAYLAND_DISPLAY

# Milliseconds per run of a command, averaged over $runs runs.
per_run() {
    local start end i
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
    end=$(date +%s%N)
    awk -v ns=$((end - start)) -v n="$runs" 'BEGIN { printf "%.3f", ns / n / 1e6 }'
}

"$build/pelorand" "$work/in.wav" "$work/out.wav" --format=alaw   # warm the caches
true_ms=$(per_run /bin/true)
cp_ms=$(per_run cp "$work/in.wav" "$work/copy.wav")
pel_ms=$(per_run "$build/pelorand" "$work/in.wav" "$work/out.wav" --format=alaw)
conv_ms=$("$loop" time "$work/in.wav" "$work/loop.wav" "$runs")
overhead=$(awk -v a="$pel_ms" -v b="$conv_ms" 'BEGIN { printf "%.3f", a - b }')
gui_module=$(find "$build" -maxdepth 1 -name 'pelorand-gui*.so' -print -quit)

printf 'runs: %d, source: %d bytes\n' "$runs" "$(stat -c %s "$work/in.wav")"
printf '%-52s %8s ms\n' "/bin/true" "$true_ms"
printf '%-52s %8s ms\n' "cp in.wav copy.wav" "$cp_ms"
printf '%-52s %8s ms\n' "pelorand in.wav out.wav --format=alaw" "$pel_ms"
printf '%-52s %8s ms\n' "the conversion alone, inside one process" "$conv_ms"
printf '%-52s %8s ms (target < 10)\n' "process overhead of pelorand" "$overhead"
if [[ -n $gui_module ]]; then
    # What a batch run would cost if the window part were loaded at start.
    gui_ms=$(LD_PRELOAD=$gui_module per_run "$build/pelorand" "$work/in.wav" "$work/out.wav" --format=alaw)
    printf '%-52s %8s ms\n' "the same with the window part loaded at start" "$gui_ms"
fi
awk -v o="$overhead" 'BEGIN { exit !(o < 10) }'
