#!/usr/bin/env bash
# check-without-window.sh PELORAND: a build without the window makes a
# program that converts, resamples through its module, and answers a
# window start with the package that has the window (exit 2).
set -euo pipefail
source "$(dirname "$0")/../../scripts/say-why.sh"
pelorand=$(realpath "$1")
make_wave=$(cd "$(dirname "$0")/../package" && pwd)/make-wave.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
cd "$work"
"$make_wave" call.wav 1 8000 1
"$make_wave" stereo.wav 2 8000 1
"$pelorand" call.wav alaw.wav --format=alaw || fail "--format=alaw: exit $?"
"$pelorand" stereo.wav mono.wav --format=ulaw --resample || fail "--resample: exit $?"
# mu-law (tag 7), mono, 8000 Hz
[[ $(od -An -tx1 -j 20 -N 8 mono.wav 2>/dev/null | tr -d ' ') == 07000100401f0000 ]] || fail "--resample made no 8000 Hz mono mu-law wave"
rc=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$pelorand" 2>&1) || rc=$?
[[ $rc -eq 2 && $out == *"the window is in the package pelorand-gui"* ]] || fail "window start: exit $rc: $out"
exit "$status"
