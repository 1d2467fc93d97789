#!/usr/bin/env bash
# Installs what is missing, builds, and starts Pelorand with the given
# arguments: the window, or a batch conversion such as
#   ./run.sh call.alw /import
# It builds in build/, which ./test.sh shares: the folder is configured (tests
# off) only when it has never been, so that neither undoes the other's
# configuration; after that only the program and its modules are built.
#   PEL_JOBS  parallel build jobs (default: the number of cores)
set -euo pipefail
source "$(dirname "$0")/scripts/say-why.sh"
here=$(cd "$(dirname "$0")" && pwd)
jobs=${PEL_JOBS:-$(nproc)}
"$here/scripts/ensure-packages.sh" "$here/scripts/packages-build.txt"
{
    if [[ ! -f $here/build/CMakeCache.txt ]]; then
        cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORAND_TESTS=OFF
    fi
    cmake --build "$here/build" --target pelorand -j "$jobs"
} >"$here/build.log" 2>&1 || { cat "$here/build.log" >&2; echo "run.sh: the build failed (log in build.log)" >&2; exit 1; }
exec "$here/build/app/pelorand" "$@"
