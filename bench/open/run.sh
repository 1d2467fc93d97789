#!/usr/bin/env bash
# Opening long sounds in the window on the private display and sound server
# of tests/env: 1 minute, 1 hour and 3 hours, linear PCM and A-law. For each:
# the time until the window is up with it, Play to the first sound, the CPU
# while it plays, and the peak memory (opened, playing, cut and saved)
# beside the size of its data.
#   PEL_BENCH_PLAY  seconds of playing per sound (default 5)
#   PEL_BENCH_IDLE  seconds left alone after opening before Play (default 0:
#                   Play at once, while the waveform of a long sound is still
#                   being summarised beside the window)
#   PEL_BENCH_DIR   work folder (default build-bench/open)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work="${PEL_BENCH_DIR:-$root/build-bench/open}"
play="${PEL_BENCH_PLAY:-5}"
idle="${PEL_BENCH_IDLE:-0}"

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt" "$root/scripts/packages-test.txt"
"$root/bench/configure.sh" pel-bench-open
bench="$root/build-bench/bench/open/pel-bench-open"

mkdir -p "$work"
for length in 60:1-minute 3600:1-hour 10800:3-hour; do
    seconds=${length%%:*} name=${length#*:}
    for coding in pcm alaw; do
        file="$work/$name-$coding.wav"
        [[ -f $file ]] || "$bench" make "$file" "$seconds" "$coding"
        data=$(($(stat -c %s "$file") - 58))
        cat "$file" >/dev/null   # in the page cache, as a file just recorded or copied is
        echo "$name $coding sound ($(awk -v b="$data" 'BEGIN { printf "%.1f", b / 1048576 }') MiB of data):"
        # The toolkit's warnings go to a log; the figures to the output.
        "$root/tests/env/with-env.sh" "$bench" "$file" "$play" "$idle" 2>"$work/stderr.txt" ||
            { tail -n 20 "$work/stderr.txt" >&2; exit 1; }
    done
done
