#!/usr/bin/env bash
# Converts a large 8000 Hz linear PCM wave to A-law and back with the core's
# ConvertWaveFile, and does the same with sox and ffmpeg, beside cp of each
# source file. Prints the best of a few runs (wall time, files in the page
# cache), the ratios to cp and the peak memory of each process.
#   PEL_BENCH_MB   size of the PCM wave's data in MiB (default 256)
#   PEL_BENCH_RUNS runs per command (default 3)
#   PEL_BENCH_DIR  work folder (default build-bench/work)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build-bench"
work="${PEL_BENCH_DIR:-$out/work}"
megabytes="${PEL_BENCH_MB:-256}"
runs="${PEL_BENCH_RUNS:-3}"

"$root/scripts/ensure-packages.sh" "$root/bench/packages-bench.txt"
mkdir -p "$out" "$work"
g++ -std=c++20 -O2 -Wall -Wextra -I "$root" -fconstexpr-ops-limit=268435456 \
    "$root"/core/*.cpp "$root/bench/core/ConvertDriver.cpp" -o "$out/pel-bench-convert"
driver="$out/pel-bench-convert"

pcm="$work/speech.wav"
alaw="$work/speech-alaw.wav"
if [[ ! -f "$pcm" || $(stat -c %s "$pcm") -ne $((megabytes * 1048576 + 58)) ]]; then
    echo "making a ${megabytes} MiB linear PCM wave..." >&2
    "$driver" make "$pcm" "$megabytes"
fi
"$driver" "$pcm" alaw "$alaw"   # the A-law source of the second half

# measure <label> <output file> <command...>: best wall time in seconds and
# the peak resident memory (MiB) of that run.
declare -A seconds rss
measure() {
    local label=$1 target=$2
    shift 2
    local best="" bestRss=0
    for ((i = 0; i < runs; i++)); do
        rm -f "$target"
        sync
        local start end
        start=$(date +%s%N)
        /usr/bin/time -f %M -o "$out/rss.txt" "$@" >/dev/null 2>"$out/stderr.txt" ||
            { cat "$out/stderr.txt" >&2; echo "failed: $*" >&2; exit 1; }
        end=$(date +%s%N)
        local t=$(((end - start) / 1000))
        if [[ -z "$best" || $t -lt $best ]]; then best=$t; bestRss=$(tail -1 "$out/rss.txt"); fi
    done
    seconds[$label]=$best
    rss[$label]=$((bestRss / 1024))
    rm -f "$target"
}

cat "$pcm" "$alaw" >/dev/null   # into the page cache
measure cp-pcm "$work/copy.wav" cp "$pcm" "$work/copy.wav"
measure pel-to-alaw "$work/out.wav" "$driver" "$pcm" alaw "$work/out.wav"
measure sox-to-alaw "$work/out.wav" sox -D -V1 "$pcm" -t wav -e a-law -b 8 "$work/out.wav"
measure ffmpeg-to-alaw "$work/out.wav" ffmpeg -nostdin -v error -y -i "$pcm" -c:a pcm_alaw "$work/out.wav"
measure cp-alaw "$work/copy.wav" cp "$alaw" "$work/copy.wav"
measure pel-to-pcm "$work/out.wav" "$driver" "$alaw" pcm "$work/out.wav"
measure sox-to-pcm "$work/out.wav" sox -D -V1 "$alaw" -t wav -e signed-integer -b 16 "$work/out.wav"
measure ffmpeg-to-pcm "$work/out.wav" ffmpeg -nostdin -v error -y -i "$alaw" -c:a pcm_s16le "$work/out.wav"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
secs() { awk -v a="$1" 'BEGIN { printf "%.3f", a / 1e6 }'; }
pcmBytes=$(stat -c %s "$pcm")
alawBytes=$(stat -c %s "$alaw")
echo
echo "PCM wave $((pcmBytes / 1048576)) MiB, A-law wave $((alawBytes / 1048576)) MiB; best of $runs runs, files in the page cache"
echo "(x cp src: against cp of that step's source file; x cp PCM: against cp of the PCM wave)"
printf '%-16s %9s %10s %10s %10s\n' step seconds "x cp src" "x cp PCM" "peak MiB"
for step in to-alaw to-pcm; do
    base=cp-pcm
    [[ $step == to-pcm ]] && base=cp-alaw
    printf '%-16s %9s %10s %10s %10s\n' "$base" "$(secs "${seconds[$base]}")" 1.00 \
        "$(ratio "${seconds[$base]}" "${seconds[cp-pcm]}")" "${rss[$base]}"
    for tool in pel sox ffmpeg; do
        l="$tool-$step"
        printf '%-16s %9s %10s %10s %10s\n' "$l" "$(secs "${seconds[$l]}")" "$(ratio "${seconds[$l]}" "${seconds[$base]}")" \
            "$(ratio "${seconds[$l]}" "${seconds[cp-pcm]}")" "${rss[$l]}"
    done
done
cpBoth=$((seconds[cp-pcm] + seconds[cp-alaw]))
echo
echo "round trip PCM -> A-law -> PCM (the same bytes read and written as cp of both source files, $(secs $cpBoth) s):"
for tool in pel sox ffmpeg; do
    both=$((seconds[$tool-to-alaw] + seconds[$tool-to-pcm]))
    printf '  %-8s %8s s  %6s x cp\n' "$tool" "$(secs $both)" "$(ratio $both $cpBoth)"
done
