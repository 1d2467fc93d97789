#!/usr/bin/env bash
# Editing a selection of a long sound in the window on the private display
# and sound server of tests/env: on a 3-hour sound (PCM and A-law, the files
# bench/open/run.sh makes, shared with it) Delete, Cut, Fade In and Silence
# of its middle hour; on a 1-hour take with silence at its ends Trim Silence. Wall time
# of each command and peak memory beside the data.
# Targets: delete or cut under 0.5 s, fade or silence under 0.3 s, trim
# silence under 0.3 s, memory within the data plus a fixed amount.
#   PEL_BENCH_DIR  work folder (default build-bench/open)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work="${PEL_BENCH_DIR:-$root/build-bench/open}"

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt" "$root/scripts/packages-test.txt"
"$root/bench/configure.sh" pel-bench-open pel-bench-selection
make="$root/build-bench/bench/open/pel-bench-open"
bench="$root/build-bench/bench/selection/pel-bench-selection"

mkdir -p "$work"
run() {
    cat "$1" >/dev/null   # in the page cache, as a file just recorded or copied is
    "$root/tests/env/with-env.sh" "$bench" "$@" 2>"$work/selection-stderr.txt" ||
        { tail -n 20 "$work/selection-stderr.txt" >&2; exit 1; }
}
for coding in pcm alaw; do
    file="$work/3-hour-$coding.wav"
    [[ -f $file ]] || "$make" make "$file" 10800 "$coding"
    echo "3-hour $coding sound:"
    run "$file" edits
done
for coding in pcm alaw; do
    file="$work/1-hour-take-$coding.wav"
    [[ -f $file ]] || "$bench" make "$file" 3600 "$coding"
    echo "1-hour $coding take with 10 s of silence at each end:"
    run "$file" trim
done
