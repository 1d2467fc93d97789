#!/usr/bin/env bash
# Finding the silence to trim in a 1-hour sound (8000 Hz), PCM and A-law,
# inside one process (best and median of RUNS). Target: under 0.3 s.
#   bench/trim/run.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-5}

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt"
"$root/bench/configure.sh" pel-bench-level
bench="$root/build-bench/bench/level/pel-bench-level"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" make "$work/hour.wav" 3600 1
"$bench" make "$work/hour-alaw.wav" 3600 6

status=0
printf '%-34s %10s %10s %12s\n' "1 hour at 8000 Hz" "best s" "median s" "lead/trail ms"
for file in hour.wav hour-alaw.wav; do
    cat "$work/$file" >/dev/null   # from the page cache, like a file just written
    read -r best median silence < <("$bench" trim "$work/$file" "$runs")
    printf '%-34s %10s %10s %12s\n' "trim $file" "$best" "$median" "$silence"
    awk -v s="$median" 'BEGIN { exit !(s < 0.3) }' || status=1
done
echo "target: under 0.3 s"
exit "$status"
