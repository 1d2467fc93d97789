#!/usr/bin/env bash
# check-run-sh.sh: the README's first commands, from the checkout as a new
# user types them: `./run.sh --version` and one `./run.sh IN OUT
# --format=alaw`. Prints one line per command, "ok: ..." or "FAIL: ...", and
# ends with the number that failed as its exit status.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

version=$(sed -nE 's/^project\(Pelorand VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
got=$(./run.sh --version 2>"$work/err")
rc=$?
[[ $rc -eq 0 && $got == "Pelorand, ver. $version" ]] && echo "ok: ./run.sh --version: $got" ||
    fail "./run.sh --version: exit $rc, '$got' $(tail -n 5 "$work/err")"

tests/package/make-wave.sh "$work/in.wav" 1 8000 1
./run.sh "$work/in.wav" "$work/out.wav" --format=alaw 2>"$work/err"
rc=$?
# An A-law wave: format tag 6, mono, 8000 Hz.
header=$(od -An -tx1 -j 20 -N 8 "$work/out.wav" 2>/dev/null | tr -d ' \n')
[[ $rc -eq 0 && $header == 06000100401f0000 ]] && echo "ok: ./run.sh IN OUT --format=alaw: an A-law wave" ||
    fail "./run.sh IN OUT --format=alaw: exit $rc, header '$header' $(tail -n 5 "$work/err")"
exit "$failed"
