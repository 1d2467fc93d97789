#!/usr/bin/env bash
# Editing long sounds in the window on the private display and sound server
# of tests/env: a 1-hour and a 3-hour sound, linear PCM and A-law (the files
# bench/open/run.sh makes, shared with it). For each, the peak memory while
# recording over its middle with the Record command, and while deleting
# before and after its middle, beside the size of its data.
#   PEL_BENCH_RECORD  seconds of recording (default 5)
#   PEL_BENCH_IDLE    seconds left alone after opening and after each edit
#                     (default 3)
#   PEL_BENCH_SOUNDS  which sounds, as LENGTH-CODING words (default
#                     "1-hour-pcm 1-hour-alaw 3-hour-pcm 3-hour-alaw")
#   PEL_BENCH_AT_ONCE 1: Record is posted in the same pass as the thumb moves
#                     to the middle, before the waveform's line follows it
#   PEL_BENCH_DIR     work folder (default build-bench/open)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work="${PEL_BENCH_DIR:-$root/build-bench/open}"
record="${PEL_BENCH_RECORD:-5}"
idle="${PEL_BENCH_IDLE:-3}"
mode=$([[ ${PEL_BENCH_AT_ONCE:-0} == 1 ]] && echo at-once || echo after-idle)
sounds="${PEL_BENCH_SOUNDS:-1-hour-pcm 1-hour-alaw 3-hour-pcm 3-hour-alaw}"

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt" "$root/scripts/packages-test.txt"
"$root/bench/configure.sh" pel-bench-open pel-bench-edit
make="$root/build-bench/bench/open/pel-bench-open"
bench="$root/build-bench/bench/edit/pel-bench-edit"

mkdir -p "$work"
for sound in $sounds; do
    coding=${sound##*-} name=${sound%-*}
    case $name in
        1-minute) seconds=60 ;;
        1-hour) seconds=3600 ;;
        3-hour) seconds=10800 ;;
        *) echo "unknown sound $sound" >&2; exit 2 ;;
    esac
    file="$work/$name-$coding.wav"
    [[ -f $file ]] || "$make" make "$file" "$seconds" "$coding"
    cat "$file" >/dev/null   # in the page cache, as a file just recorded or copied is
    echo "$name $coding sound:"
    # The toolkit's warnings go to a log; the figures to the output.
    "$root/tests/env/with-env.sh" "$bench" "$file" "$record" "$idle" "$mode" 2>"$work/edit-stderr.txt" ||
        { tail -n 20 "$work/edit-stderr.txt" >&2; exit 1; }
done
