#!/usr/bin/env bash
# Builds the file-reader fuzzer (the target readers_fuzz, in build-fuzz/
# configured with clang++ and PELORAND_FUZZ: libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), and runs it for a bounded time
# (PEL_FUZZ_SECONDS, default 25). Exits non-zero when the fuzzer finds a
# crash, a leak or a broken rule; the input is kept in build-fuzz/.
set -euo pipefail
source "$(dirname "$0")/../../scripts/say-why.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build-fuzz"
seconds="${PEL_FUZZ_SECONDS:-25}"
mkdir -p "$out/corpus" "$out/seeds"

command -v clang++ >/dev/null || "$root/scripts/ensure-packages.sh" "$root/scripts/packages-test.txt"

cmake -S "$root" -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELORAND_GUI=OFF -DPELORAND_TESTS=OFF -DPELORAND_FUZZ=ON >/dev/null
cmake --build "$out" --target readers_fuzz -j "${PEL_JOBS:-$(nproc)}" >/dev/null
fuzzer="$out/tests/fuzz/readers_fuzz"

# Seeds: a standard A-law wave, a PCM wave with its chunks reversed and an
# odd chunk between, a raw file, and an RF64 A-law wave.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
{
    printf 'RIFF'; le32 54; printf 'WAVEfmt '; le32 18
    printf '\x06\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00\x00\x00'
    printf 'fact'; le32 4; le32 4; printf 'data'; le32 4; printf '\xd5\x55\xaa\x2a'
} >"$out/seeds/alaw.wav"
{
    printf 'RIFF'; le32 52; printf 'WAVEdata'; le32 4; printf '\x00\x00\xff\x7f'
    printf 'LIST'; le32 3; printf 'abc\x00'
    printf 'fmt '; le32 16; printf '\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00'
} >"$out/seeds/pcm-reordered.wav"
printf '\x01\xab\x80\x00' >"$out/seeds/call.alw"
# RF64: its sizes in "ds64", the form's and the data chunk's fields 0xFFFFFFFF.
{
    printf 'RF64'; le32 4294967295; printf 'WAVEds64'; le32 28
    le32 78; le32 0; le32 4; le32 0; le32 4; le32 0; le32 0
    printf 'fmt '; le32 18
    printf '\x06\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00\x00\x00'
    printf 'data'; le32 4294967295; printf '\xd5\x55\xaa\x2a'
} >"$out/seeds/alaw-rf64.wav"

cd "$out"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$out/crash-" "$out/corpus" "$out/seeds"
