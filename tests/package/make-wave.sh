#!/bin/sh
# make-wave.sh FILE CHANNELS RATE SECONDS: a 16-bit PCM wave of silence,
# written byte by byte (a fresh system has no sound tools).
set -eu
file=$1 channels=$2 rate=$3 seconds=$4
le() {   # le VALUE BYTES: VALUE little-endian
    n=$1 i=0
    while [ "$i" -lt "$2" ]; do printf "\\$(printf %03o $((n & 255)))"; n=$((n >> 8)); i=$((i + 1)); done
}
block=$((channels * 2))
data=$((rate * block * seconds))
{
    printf RIFF; le $((data + 36)) 4; printf 'WAVEfmt '; le 16 4
    le 1 2; le "$channels" 2; le "$rate" 4; le $((rate * block)) 4; le "$block" 2; le 16 2
    printf data; le "$data" 4; head -c "$data" /dev/zero
} >"$file"
