#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, configures
# build-package/ (a RelWithDebInfo build installed under /usr, no tests),
# builds it and makes pelorand_VERSION-1_ARCH.deb there with CPack. Prints
# the package's path on standard output, the build's messages on stderr.
#   scripts/build-package.sh [build-folder]
#   PEL_JOBS  parallel build jobs (default: the number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-package}
jobs=${PEL_JOBS:-$(nproc)}

"$root/scripts/ensure-packages.sh" "$root/scripts/packages-build.txt" "$root/scripts/packages-package.txt"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DPELORAND_TESTS=OFF -DPELORAND_BENCH=OFF -DPELORAND_FUZZ=OFF >&2
rm -f "$build"/pelorand_*.deb
cmake --build "$build" -j "$jobs" --target package >&2
debs=("$build"/pelorand_*.deb)
[[ -f ${debs[0]} ]] || { echo "CPack made no package in $build" >&2; exit 1; }
echo "${debs[0]}"
