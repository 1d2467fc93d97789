#!/usr/bin/env bash
# Builds the Debian packages: installs what is missing, configures
# build-package/ (a RelWithDebInfo build installed under /usr, no tests),
# builds it and makes pelorand_VERSION-1_ARCH.deb (the command line) and
# pelorand-gui_VERSION-1_ARCH.deb (the window) there with CPack; with
# -DPELORAND_GUI=OFF among EXTRA-CMAKE-ARGS, pelorand alone. Prints the
# packages' paths on standard output, one a line, the build's messages on stderr.
#   scripts/build-package.sh [build-folder [EXTRA-CMAKE-ARGS...]]
#   PEL_JOBS  parallel build jobs (default: the number of cores)
set -euo pipefail
source "$(dirname "$0")/say-why.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-package}
shift $(($# > 0 ? 1 : 0))
jobs=${PEL_JOBS:-$(nproc)}

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt" "$root/scripts/packages-package.txt"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DPELORAND_TESTS=OFF -DPELORAND_BENCH=OFF -DPELORAND_FUZZ=OFF "$@" >&2
rm -f "$build"/pelorand_*.deb "$build"/pelorand-gui_*.deb
cmake --build "$build" -j "$jobs" --target package >&2
shopt -s nullglob
debs=("$build"/pelorand_*.deb "$build"/pelorand-gui_*.deb)
((${#debs[@]})) || { echo "CPack made no package in $build" >&2; exit 1; }
printf '%s\n' "${debs[@]}"
