#!/usr/bin/env bash
# Runs one command inside a private display and sound server, e.g.
#   tests/env/with-env.sh ctest --test-dir build -R view
# and stops both afterwards. The command's exit code is returned.
set -uo pipefail
source "$(dirname "$0")/private-session.sh"
trap stop_private_session EXIT
start_private_session || exit 1
"$@"
