#!/usr/bin/env bash
# The telephone copy of a long studio recording: a 48 kHz stereo 24-bit
# wave (1 hour by default) to an 8000 Hz mono A-law wave with
#   pelorand in.wav out.wav --format=alaw --resample
# beside sox doing the same job (sox in.wav -r 8000 -c 1 -e a-law out.wav),
# the commands taking turns run after run. Prints the median wall and CPU
# times, the ratio to sox, and the peak memory of each, also for a sound a
# tenth as long (the memory must not grow with the file).
#   bench/resample/run.sh
#   PEL_BENCH_SECONDS length of the long sound (default 3600)
#   PEL_BENCH_RUNS    runs per command (default 3)
#   PEL_BENCH_DIR     work folder (default build-bench/resample)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds="${PEL_BENCH_SECONDS:-3600}"
runs="${PEL_BENCH_RUNS:-3}"
work="${PEL_BENCH_DIR:-$root/build-bench/resample}"

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt" "$root/bench/packages-bench.txt"
"$root/bench/configure.sh" pelorand
pelorand=$root/build-bench/app/pelorand
mkdir -p "$work"
export TMPDIR="$work"   # the scratch file of the first pass lives here too

# Sources: noise and tones, so that nothing is silent or trivially periodic.
make_source() {   # make_source FILE SECONDS
    if [[ -f $1 ]] && [[ $(soxi -D "$1" 2>/dev/null | cut -d. -f1) == "$2" ]]; then return; fi
    echo "making $(basename "$1") ($2 s, 48 kHz stereo 24 bit)..." >&2
    sox -V1 -n -r 48000 -c 2 -b 24 "$1" synth "$2" pinknoise sine 300-3000 vol 0.4
}
long=$work/studio-long.wav
short=$work/studio-short.wav
make_source "$long" "$seconds"
make_source "$short" $((seconds / 10))

labels=() commands=()
add() { labels+=("$1"); shift; commands+=("$*"); }
for size in long short; do
    src=$work/studio-$size.wav
    add "pelorand-$size" "$pelorand" "$src" "$work/out.wav" --format=alaw --resample
    add "sox-$size" sox -V1 "$src" -r 8000 -c 1 -e a-law "$work/out.wav"
done

declare -A wall cpu rss
cat "$long" "$short" >/dev/null   # into the page cache
for ((r = 0; r < runs; r++)); do
    for i in "${!labels[@]}"; do
        rm -f "$work/out.wav"
        # shellcheck disable=SC2086
        /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" ${commands[$i]} >/dev/null 2>"$work/stderr.txt" ||
            { cat "$work/stderr.txt" >&2; echo "failed: ${commands[$i]}" >&2; exit 1; }
        read -r e u s m <"$work/time.txt"
        l=${labels[$i]}
        wall[$l]+="$e "
        cpu[$l]+="$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }') "
        ((m > ${rss[$l]:-0})) && rss[$l]=$m
    done
done
soxi "$work/out.wav" >"$work/out-info.txt" 2>&1 || true
rm -f "$work/out.wav"

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "telephone copy, 48 kHz stereo 24 bit -> 8000 Hz mono A-law; medians of $runs runs"
printf "%-16s %9s %9s %10s\n" command "wall s" "cpu s" "peak KiB"
for l in "${labels[@]}"; do
    printf "%-16s %9s %9s %10s\n" "$l" "$(median "${wall[$l]}")" "$(median "${cpu[$l]}")" "${rss[$l]}"
done
echo
for size in long short; do
    echo "$size ($([[ $size == long ]] && echo "$seconds" || echo $((seconds / 10))) s): pelorand / sox wall $(ratio "$(median "${wall[pelorand-$size]}")" "$(median "${wall[sox-$size]}")"), cpu $(ratio "$(median "${cpu[pelorand-$size]}")" "$(median "${cpu[sox-$size]}")")"
done
echo "pelorand peak memory, long / short: $(ratio "${rss[pelorand-long]}" "${rss[pelorand-short]}")"
