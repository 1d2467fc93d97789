#!/usr/bin/env bash
# Runs one test program in a private display and sound server of its own
# (with-env.sh), so that tests that play, record, change the server's
# defaults and volumes or capture the screen run side by side: CTest starts
# the programs of pel_add_test_program(... SOUND_SERVER) through it. Listing a
# program's tests (at build time) needs neither, and runs it directly.
for arg; do
    [[ $arg == --gtest_list_tests* ]] && exec "$@"
done
# Inside a session, its folders go beside that session's rather than in it:
# the sockets of servers a test starts below its TMPDIR must stay within the
# 108 bytes of a socket's path.
if [[ -n "${PEL_SESSION_DIR:-}" ]]; then
    export TMPDIR=${PEL_SESSION_DIR%/*}
fi
exec "$(dirname "$0")/with-env.sh" "$@"
