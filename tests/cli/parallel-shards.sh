#!/usr/bin/env bash
# parallel-shards.sh PROGRAM: the README's road for a library too big for
# one machine, on this one. GNU parallel runs one pelorand a shard (a part
# of the list of sources) on its hosts, here the local machine alone (":"),
# the shards' reports are merged, and every target is checked against what
# a single-file conversion of its source makes.
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A small library in nested folders: 40 prompts, each its own tone.
for i in $(seq 1 40); do
    dir=lib/$((i % 4))/$((i % 3))
    mkdir -p "$dir"
    sox -n -r 8000 -c 1 -b 16 "$dir/p$i.wav" synth 0.$((i % 9 + 1)) sine $((200 + 10 * i)) vol 0.3
done

# The shards: the list of sources (NUL-separated, as find writes it), cut in two.
find lib -name '*.wav' -print0 >all.list
mkdir shards reports
split -n r/2 -t '\0' all.list shards/part-
[[ $(ls shards | wc -l) -eq 2 ]] || { echo "expected two shards, got: $(ls shards)"; exit 1; }

parallel --will-cite -S 2/: --workdir "$work" \
    "$program" --files-from={} --out=alaw --format=alaw --report=reports/{/}.csv ::: shards/* ||
    { echo "a shard failed"; exit 1; }

# The reports merged: one header, one row a source, every one a success.
{ head -n 1 reports/part-aa.csv; tail -q -n +2 reports/*.csv; } >report.csv
rows=$(tail -n +2 report.csv | wc -l)
[[ $rows -eq 40 ]] || { echo "the merged report has $rows rows, not 40"; exit 1; }
if tail -n +2 report.csv | grep -v '^[^,]*,[^,]*,0,No error\.,false,'; then
    echo "rows above are not a success"; exit 1
fi
[[ $(tail -n +2 report.csv | cut -d, -f1 | sort -u | wc -l) -eq 40 ]] || { echo "a source has two rows"; exit 1; }

# Every target is there, and is what the source alone becomes.
status=0
while IFS= read -r -d '' source; do
    target=alaw/$source
    grep -qF "$source,$target,0," report.csv || { echo "no row for $source"; status=1; }
    "$program" "$source" single.wav --format=alaw
    cmp -s single.wav "$target" || { echo "$target is not the conversion of $source"; status=1; }
done <all.list
[[ $(find alaw -type f | wc -l) -eq 40 ]] || { echo "alaw/ holds other files than the 40 targets"; status=1; }
exit "$status"
