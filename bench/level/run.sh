#!/usr/bin/env bash
# Measuring the active speech level of a 1-hour sound (8000 Hz), PCM and
# A-law: inside one process (best and median of RUNS) and as a whole
# `pelorand FILE --level` run, target under 0.5 s; and finding the silence
# to trim in it (lead/trail ms), target under 0.3 s.
#   bench/level/run.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-5}

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt"
"$root/bench/configure.sh" pelorand pel-bench-level
pelorand="$root/build-bench/app/pelorand"
bench="$root/build-bench/bench/level/pel-bench-level"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" make "$work/hour.wav" 3600 1
"$bench" make "$work/hour-alaw.wav" 3600 6
unset DISPLAY WAYLAND_DISPLAY

status=0
printf '%-34s %10s %10s %10s\n' "1 hour at 8000 Hz" "best s" "median s" "level"
for file in hour.wav hour-alaw.wav; do
    cat "$work/$file" >/dev/null   # from the page cache, like a file just written
    read -r best median level < <("$bench" time "$work/$file" "$runs")
    printf '%-34s %10s %10s %10s\n' "measure $file" "$best" "$median" "$level"
    start=$(date +%s%N)
    "$pelorand" "$work/$file" --level >/dev/null
    end=$(date +%s%N)
    whole=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')
    printf '%-34s %10s\n' "pelorand $file --level" "$whole"
    awk -v s="$whole" 'BEGIN { exit !(s < 0.5) }' || status=1
    # Finding the silence to trim (level, then the envelope both ways).
    read -r best median silence < <("$bench" trim "$work/$file" "$runs")
    printf '%-34s %10s %10s %10s\n' "trim silence of $file" "$best" "$median" "$silence"
    awk -v s="$median" 'BEGIN { exit !(s < 0.3) }' || status=1
done
echo "targets: measuring under 0.5 s, finding the silence to trim under 0.3 s"
exit "$status"
