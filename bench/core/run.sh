#!/usr/bin/env bash
# Converts a large 8000 Hz linear PCM wave to A-law and mu-law and back with
# the core's ConvertWaveFile, and does the same with sox and ffmpeg, beside cp
# of each source file. The commands take turns, run after run, so that a
# busy machine slows all of them alike; the figures are the medians (wall
# time, files in the page cache), the ratios to cp and to the other tools,
# and the peak memory of each process.
#   PEL_BENCH_MB   size of the PCM wave's data in MiB (default 256)
#   PEL_BENCH_RUNS runs per command (default 7)
#   PEL_BENCH_DIR  work folder (default build-bench/work)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build-bench"
work="${PEL_BENCH_DIR:-$out/work}"
megabytes="${PEL_BENCH_MB:-256}"
runs="${PEL_BENCH_RUNS:-7}"

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt" "$root/bench/packages-bench.txt"
mkdir -p "$out" "$work"
"$root/bench/configure.sh" pel-bench-convert
driver="$out/bench/core/pel-bench-convert"

pcm="$work/speech.wav"
alaw="$work/speech-alaw.wav"
if [[ ! -f "$pcm" || $(stat -c %s "$pcm") -ne $((megabytes * 1048576 + 58)) ]]; then
    echo "making a ${megabytes} MiB linear PCM wave..." >&2
    "$driver" make "$pcm" "$megabytes"
fi
ulaw="$work/speech-ulaw.wav"
"$driver" "$pcm" alaw "$alaw"   # the G.711 sources of the second half
"$driver" "$pcm" ulaw "$ulaw"

# The commands, each with a label; every run removes the output first.
labels=() commands=()
add() { labels+=("$1"); shift; commands+=("$*"); }
add cp-pcm cp "$pcm" "$work/out.wav"
add cp-alaw cp "$alaw" "$work/out.wav"
add cp-ulaw cp "$ulaw" "$work/out.wav"
for law in alaw ulaw; do
    sox=a-law ff=pcm_alaw src=$alaw
    [[ $law == ulaw ]] && sox=u-law ff=pcm_mulaw src=$ulaw
    add "pel-to-$law" "$driver" "$pcm" "$law" "$work/out.wav"
    add "sox-to-$law" sox -D -V1 "$pcm" -t wav -e "$sox" -b 8 "$work/out.wav"
    add "ffmpeg-to-$law" ffmpeg -nostdin -v error -y -i "$pcm" -c:a "$ff" "$work/out.wav"
    add "pel-$law-to-pcm" "$driver" "$src" pcm "$work/out.wav"
    add "sox-$law-to-pcm" sox -D -V1 "$src" -t wav -e signed-integer -b 16 "$work/out.wav"
    add "ffmpeg-$law-to-pcm" ffmpeg -nostdin -v error -y -i "$src" -c:a pcm_s16le "$work/out.wav"
done

declare -A times rss
cat "$pcm" "$alaw" "$ulaw" >/dev/null   # into the page cache
for ((r = 0; r < runs; r++)); do
    for i in "${!labels[@]}"; do
        rm -f "$work/out.wav"
        sync
        start=$(date +%s%N)
        # shellcheck disable=SC2086
        /usr/bin/time -f %M -o "$out/rss.txt" ${commands[$i]} >/dev/null 2>"$out/stderr.txt" ||
            { cat "$out/stderr.txt" >&2; echo "failed: ${commands[$i]}" >&2; exit 1; }
        end=$(date +%s%N)
        l=${labels[$i]}
        times[$l]+="$(((end - start) / 1000)) "
        kib=$(tail -1 "$out/rss.txt")
        ((kib > ${rss[$l]:-0})) && rss[$l]=$kib
    done
done
rm -f "$work/out.wav"

# Median of the runs in microseconds.
declare -A seconds
for l in "${labels[@]}"; do
    seconds[$l]=$(tr ' ' '\n' <<<"${times[$l]}" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
secs() { awk -v a="$1" 'BEGIN { printf "%.3f", a / 1e6 }'; }
pcmBytes=$(stat -c %s "$pcm")
alawBytes=$(stat -c %s "$alaw")
echo
echo "PCM wave $((pcmBytes / 1048576)) MiB, G.711 waves $((alawBytes / 1048576)) MiB; median of $runs paired runs, files in the page cache"
echo "(x cp: against cp of the file to compare with: the source when encoding, the resulting PCM wave when decoding;"
echo " sox/ours, ffmpeg/ours: how many times longer the other tool takes; peak: the largest peak memory of the runs)"
printf '%-20s %9s %8s %9s %12s %10s\n' step seconds "x cp" "sox/ours" "ffmpeg/ours" "peak MiB"
for law in alaw ulaw; do
    for step in "to-$law" "$law-to-pcm"; do
        base=cp-pcm
        printf '%-20s %9s %8s %9s %12s %10s\n' "cp-pcm" "$(secs "${seconds[$base]}")" 1.00 "" "" "$((rss[$base] / 1024))"
        for tool in pel sox ffmpeg; do
            l="$tool-$step"
            if [[ $tool == pel ]]; then
                printf '%-20s %9s %8s %9s %12s %10s\n' "$l" "$(secs "${seconds[$l]}")" "$(ratio "${seconds[$l]}" "${seconds[$base]}")" \
                    "$(ratio "${seconds[sox-$step]}" "${seconds[$l]}")" "$(ratio "${seconds[ffmpeg-$step]}" "${seconds[$l]}")" \
                    "$((rss[$l] / 1024))"
            else
                printf '%-20s %9s %8s %9s %12s %10s\n' "$l" "$(secs "${seconds[$l]}")" "$(ratio "${seconds[$l]}" "${seconds[$base]}")" \
                    "" "" "$((rss[$l] / 1024))"
            fi
        done
    done
done
echo
echo "cp of the G.711 waves: $(secs "${seconds[cp-alaw]}") s (A-law), $(secs "${seconds[cp-ulaw]}") s (mu-law)"
