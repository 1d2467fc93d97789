#!/usr/bin/env bash
# A hostile wave file: 13.1 million empty chunks (100 MB) before its format
# and its second of sound. Converting it must take well under a second (the
# chunk headers are read through a buffer, not one read per chunk), and so
# must the reads the window makes when it opens it.
#   bench/chunks/run.sh [chunks]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
chunks=${1:-13100000}

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt" "$root/scripts/packages-test.txt"
"$root/bench/configure.sh" pelorand pel-bench-open
pelorand="$root/build-bench/app/pelorand"
open_bench="$root/build-bench/bench/open/pel-bench-open"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/crafted.wav" "$chunks" <<'PY'
import struct, sys
path, chunks = sys.argv[1], int(sys.argv[2])
data = b"\x10\x00" * 8000
fmt = struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)
body = b"WAVE" + b"JUNK\0\0\0\0" * chunks + b"fmt " + struct.pack("<I", len(fmt)) + fmt \
    + b"data" + struct.pack("<I", len(data)) + data
with open(path, "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
unset DISPLAY WAYLAND_DISPLAY
cat "$work/crafted.wav" >/dev/null   # in the page cache, as a file just opened is

ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.0f", ns / 1e6 }'
}
printf 'source: %d bytes, %d empty chunks\n' "$(stat -c %s "$work/crafted.wav")" "$chunks"
printf '%-50s %8s ms\n' "pelorand crafted.wav out.wav --format=alaw" \
    "$(ms "$pelorand" "$work/crafted.wav" "$work/out.wav" --format=alaw)"
echo "the window with it (bench/open's figures):"
"$root/tests/env/with-env.sh" "$open_bench" "$work/crafted.wav" 1 2>"$work/stderr.txt" ||
    { tail -n 20 "$work/stderr.txt" >&2; exit 1; }
