#!/usr/bin/env bash
# Installs what is missing, builds, and starts Pelorand with the given
# arguments: the window, or a batch conversion such as
#   ./run.sh call.alw /import
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/ensure-packages.sh" "$here/scripts/packages-build.txt"
{
    cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORAND_TESTS=OFF
    cmake --build "$here/build" --target pelorand -j "$(nproc)"
} >"$here/build.log" 2>&1 || { cat "$here/build.log" >&2; exit 1; }
exec "$here/build/pelorand" "$@"
