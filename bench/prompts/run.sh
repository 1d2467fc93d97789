#!/usr/bin/env bash
# A prompt library: 20,000 prompts of 1-5 s (8000 Hz mono 16-bit waves) in
# nested folders (voice/set/prompt), made once with sox. Measures, medians
# of paired runs (the commands take turns, round after round, so that a busy
# machine slows all of them alike; files in the page cache):
#   - the whole library to A-law in one pelorand run (--out), beside cp -r of
#     the tree, and beside one process a file with xargs -P<cores>: sox,
#     pelorand itself, and ffmpeg (over a tenth of the library, its time
#     given also ten times: it starts a hundred libraries a file);
#   - --level over the library in one run, and one process a file;
#   - the start of a single-file run (a 1 s prompt to A-law), beside sox;
#   - the peak memory of the one-run conversion and measurement.
# The targets: one run within 2x cp -r and at least 4x faster than sox per
# file; --level at least 4x faster than one process a file; a single-file
# run no slower than sox; peak memory under 64 MB.
#   bench/prompts/run.sh
#   PEL_BENCH_PROMPTS  prompts in the library (default 20000)
#   PEL_BENCH_RUNS     rounds (default 5)
#   PEL_BENCH_STARTS   single-file runs a round (default 100)
#   PEL_BENCH_DIR      work folder (default build-bench/prompts)
set -euo pipefail
source "$(dirname "$0")/../../scripts/say-why.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
count=${PEL_BENCH_PROMPTS:-20000}
runs=${PEL_BENCH_RUNS:-5}
starts=${PEL_BENCH_STARTS:-100}
work=${PEL_BENCH_DIR:-$root/build-bench/prompts}
jobs=$(nproc)

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt" "$root/bench/packages-bench.txt"
"$root/bench/configure.sh" pelorand
pel=$root/build-bench/app/pelorand
unset DISPLAY WAYLAND_DISPLAY

# The library: 100 prompts of 1.00 to 5.00 s (noise shaped into syllables,
# at a speech-like level), copied into count/100 folders of 20 voices.
library=$work/library
if [[ ! -f $work/library-$count.done ]]; then
    echo "making a library of $count prompts in $library (once)..." >&2
    rm -rf "$library" "$work"/library-*.done "$work/base"
    mkdir -p "$work/base"
    for ((i = 0; i < 100; i++)); do
        seconds=$(awk -v i="$i" 'BEGIN { printf "%.2f", 1 + 4 * i / 99 }')
        sox -D -V1 -n -r 8000 -c 1 -b 16 "$work/base/prompt-$(printf %03d "$i").wav" \
            synth "$seconds" pinknoise tremolo "$(awk -v i="$i" 'BEGIN { printf "%.1f", 3 + (i % 7) * 0.3 }')" 90 gain -20
    done
    for ((leaf = 0; leaf * 100 < count; leaf++)); do
        folder=$library/voice-$(printf %02d $((leaf % 20)))/set-$(printf %03d $((leaf / 20)))
        mkdir -p "$folder"
        n=$((count - leaf * 100 < 100 ? count - leaf * 100 : 100))
        cp $(ls "$work"/base/*.wav | head -n "$n") "$folder/"
    done
    touch "$work/library-$count.done"
fi
[[ $(find "$library" -name '*.wav' | wc -l) -eq $count ]] || { echo "the library does not hold $count prompts" >&2; exit 1; }
one=$work/base/prompt-025.wav   # about 2 s

# The one-run command line (several sources, folders, --out) may not be in
# this build yet: its rows are then left out.
several=0
"$pel" --help | grep -q -- '--out' && several=1

out=$work/out
rss=$work/rss.txt
# Each command is a function; the target folder is empty before each run.
skeleton() { (cd "$library" && find . -type d -print0) | (cd "$out" && xargs -0 mkdir -p); }
# The prompts' names (relative), all of them and a tenth, for xargs.
share=$((count / 10))
(cd "$library" && find . -name '*.wav' -print0) >"$work/all.list"
head -z -n "$share" "$work/all.list" >"$work/share.list"
per_file() {   # per_file [-share] COMMAND...: COMMAND with {} for each prompt, -P<cores>
    local list=$work/all.list
    [[ $1 == -share ]] && { list=$work/share.list; shift; }
    (cd "$library" && xargs -0 -a "$list" -P "$jobs" -I{} "$@")
}
run_cp() { cp -r "$library/." "$out/"; }
run_pel_one() { /usr/bin/time -f %M -o "$rss" "$pel" "$library" --format=alaw --out="$out" >/dev/null; }
run_pel_each() { skeleton; per_file "$pel" {} "$out/{}" --format=alaw; }
run_sox_each() { skeleton; per_file sox -D -V1 {} -t wav -e a-law -b 8 "$out/{}"; }
run_ffmpeg_each() { skeleton; per_file -share ffmpeg -nostdin -v error -y -i {} -c:a pcm_alaw "$out/{}"; }
run_level_one() { /usr/bin/time -f %M -o "$rss" "$pel" "$library" --level >"$work/level.txt"; }
run_level_each() { per_file "$pel" {} --level >"$work/level.txt"; }
starts_of() {   # starts_of COMMAND...: $starts runs one after the other
    local i
    for ((i = 0; i < starts; i++)); do "$@" >/dev/null; done
}
run_start_pel() { starts_of "$pel" "$one" "$out/one.wav" --format=alaw; }
run_start_sox() { starts_of sox -D -V1 "$one" -t wav -e a-law -b 8 "$out/one.wav"; }

labels=(cp pel_each sox_each ffmpeg_each level_each start_pel start_sox)
((several)) && labels+=(pel_one level_one)

declare -A times peak
# A first round unmeasured: the library into the page cache, every program's pages too.
for l in "${labels[@]}"; do rm -rf "$out"; mkdir -p "$out"; "run_$l"; done
for ((r = 0; r < runs; r++)); do
    for l in "${labels[@]}"; do
        rm -rf "$out"
        mkdir -p "$out"
        sync
        rm -f "$rss"
        start=$(date +%s%N)
        "run_$l"
        end=$(date +%s%N)
        times[$l]+="$(((end - start) / 1000)) "
        if [[ -f $rss ]]; then
            kib=$(tail -n 1 "$rss")
            ((kib > ${peak[$l]:-0})) && peak[$l]=$kib
        fi
    done
done
# The one-run result is the library, prompt for prompt.
if ((several)); then
    rm -rf "$out"; mkdir -p "$out"; run_pel_one
    made=$(find "$out" -name '*.wav' | wc -l)
    [[ $made -eq $count ]] || { echo "pelorand --out made $made prompts of $count" >&2; exit 1; }
fi
rm -rf "$out"

median() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
declare -A m
for l in "${labels[@]}"; do m[$l]=$(median "$l"); done
secs() { awk -v a="$1" 'BEGIN { printf "%.3f", a / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v t="$3" -v op="$2" 'BEGIN { ok = op == "<=" ? v <= t : v >= t; print ok ? "met" : "NOT met" }'; }
row() { printf '%-58s %10s %s\n' "$1" "$2" "${3:-}"; }

size=$(du -sm "$library" | cut -f1)
echo
echo "library: $count prompts of 1-5 s, $size MB, $(find "$library" -type d | wc -l) folders; $jobs cores;"
echo "medians of $runs paired rounds, files in the page cache"
row "cp -r of the tree" "$(secs "${m[cp]}") s"
if ((several)); then
    row "pelorand LIBRARY --format=alaw --out=DIR (one run)" "$(secs "${m[pel_one]}") s" \
        "$(ratio "${m[pel_one]}" "${m[cp]}") x cp -r (target <= 2: $(verdict "$(ratio "${m[pel_one]}" "${m[cp]}")" "<=" 2))"
fi
row "xargs -P$jobs sox, one process a file" "$(secs "${m[sox_each]}") s" \
    "$( ((several)) && echo "$(ratio "${m[sox_each]}" "${m[pel_one]}") x the one run (target >= 4: $(verdict "$(ratio "${m[sox_each]}" "${m[pel_one]}")" ">=" 4))")"
ffmpeg_all=$((m[ffmpeg_each] * count / share))
row "xargs -P$jobs ffmpeg, one process a file, $share prompts" "$(secs "${m[ffmpeg_each]}") s" \
    "(all $count: $(secs "$ffmpeg_all") s$( ((several)) && echo ", $(ratio "$ffmpeg_all" "${m[pel_one]}") x the one run"))"
row "xargs -P$jobs pelorand, one process a file" "$(secs "${m[pel_each]}") s" \
    "$( ((several)) && echo "$(ratio "${m[pel_each]}" "${m[pel_one]}") x the one run")"
if ((several)); then
    row "pelorand LIBRARY --level (one run)" "$(secs "${m[level_one]}") s"
fi
row "xargs -P$jobs pelorand --level, one process a file" "$(secs "${m[level_each]}") s" \
    "$( ((several)) && echo "$(ratio "${m[level_each]}" "${m[level_one]}") x the one run (target >= 4: $(verdict "$(ratio "${m[level_each]}" "${m[level_one]}")" ">=" 4))")"
pel_ms=$(awk -v a="${m[start_pel]}" -v n="$starts" 'BEGIN { printf "%.2f", a / n / 1000 }')
sox_ms=$(awk -v a="${m[start_sox]}" -v n="$starts" 'BEGIN { printf "%.2f", a / n / 1000 }')
row "a single-file run of pelorand (2 s prompt to A-law)" "$pel_ms ms" \
    "sox: $sox_ms ms (target: no slower than sox: $(verdict "$(ratio "$pel_ms" "$sox_ms")" "<=" 1))"
if ((several)); then
    mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }'; }
    row "peak memory of the one-run conversion" "$(mb "${peak[pel_one]}") MB" \
        "(target < 64: $(verdict "$(mb "${peak[pel_one]}")" "<=" 64))"
    row "peak memory of the one-run --level" "$(mb "${peak[level_one]}") MB"
else
    echo "(this pelorand takes one source a run: the one-run rows are left out)"
fi
