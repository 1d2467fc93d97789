#!/usr/bin/env bash
# Installs what is missing, builds, starts a private X display and sound
# server, runs every test through CTest (also the core and platform tests
# built with AddressSanitizer and UndefinedBehaviorSanitizer, then the
# sound-server tests once more on PipeWire's server, and a short fuzzing run
# of the file readers), runs the README's ./run.sh commands from the
# checkout, installs the Debian packages on a fresh Debian 12 (as root;
# PEL_FRESH_INSTALL=0 skips that), and stops what it started. Each run says
# which server it used; a failing run is named again at the end.
set -euo pipefail
source "$(dirname "$0")/scripts/say-why.sh"
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
jobs=${PEL_JOBS:-$(nproc)}   # PEL_JOBS: fewer when several builds share the machine
# Most of the tests' time goes on waiting for sound played and recorded in
# real time, each test in a display and sound server of its own using about
# a quarter of a core: CTest runs twice as many as there are jobs
# (PEL_TEST_JOBS: another number).
test_jobs=${PEL_TEST_JOBS:-$((jobs * 2))}

scripts/ensure-packages.sh scripts/packages-build.txt scripts/packages-test.txt scripts/packages-package.txt

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORAND_TESTS=ON
cmake --build build -j "$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPELORAND_GUI=OFF -DPELORAND_SANITIZE=ON
cmake --build build-asan -j "$jobs"

source tests/env/private-session.sh
trap stop_private_session EXIT

status=0
passed=0 failed=0
run_ctest() {               # run_ctest BUILD-DIR WHAT [CTEST-ARGS...]: one CTest run, counted
    local dir=$1 what=$2 log="$1/ctest-summary.log" total bad
    shift 2
    echo "=== $what"
    ctest --test-dir "$dir" --output-on-failure -j "$test_jobs" "$@" 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    total=$(grep -oE 'tests failed out of [0-9]+' "$log" | grep -oE '[0-9]+$' || echo 0)
    bad=$(grep -oE '[0-9]+ tests failed out of' "$log" | grep -oE '^[0-9]+' || echo 0)
    passed=$((passed + total - bad)) failed=$((failed + bad))
    ((bad == 0)) || summary+=("$bad failed: $what")
    return "$rc"
}
summary=()

export PEL_SOUND_SERVER=pulseaudio
start_private_session
run_ctest build "all tests, sound server PulseAudio" || status=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_ctest build-asan "sanitizer build, sound server PulseAudio" || status=1
stop_private_session

# The tests that talk to the sound server once more, on PipeWire's.
export PEL_SOUND_SERVER=pipewire
start_private_session
run_ctest build "sound-server tests, sound server PipeWire" -L sound_server || status=1
stop_private_session

if [[ -x tests/fuzz/run.sh ]]; then
    if tests/fuzz/run.sh >build/fuzz.log 2>&1; then
        echo "fuzzing the file readers: no crash (log in build/fuzz.log)"
    else
        tail -n 40 build/fuzz.log
        echo "fuzzing the file readers found a crash"
        status=1 failed=$((failed + 1))
        summary+=("fuzzing found a crash")
    fi
fi
# The README's first commands, as a new user runs them (two, counted).
echo "=== ./run.sh from the checkout"
if tests/check-run-sh.sh; then
    passed=$((passed + 2))
else
    bad=$?
    passed=$((passed + 2 - bad)) failed=$((failed + bad)) status=1
    summary+=("$bad failed: ./run.sh from the checkout")
fi
if [[ ${PEL_FRESH_INSTALL:-1} != 0 && $(id -u) -ne 0 ]]; then
    echo "installing the packages on a fresh Debian 12: skipped (needs root)"
elif [[ ${PEL_FRESH_INSTALL:-1} != 0 ]]; then
    rm -rf build/package
    if (cd build && cpack -G DEB -B "$here/build/package" >cpack.log 2>&1) &&
        scripts/test-package-fresh.sh build/package/pelorand_*.deb build/package/pelorand-gui_*.deb \
            >build/fresh-install.log 2>&1; then
        tail -n 1 build/fresh-install.log
        passed=$((passed + 1))
    else
        tail -n 40 build/cpack.log build/fresh-install.log 2>/dev/null
        echo "the packages did not install and run on a fresh Debian 12"
        status=1 failed=$((failed + 1))
        summary+=("the packages did not install on a fresh Debian 12")
    fi
fi
for line in "${summary[@]}"; do echo "$line"; done
echo "tests: $passed passed, $failed failed"
exit "$status"
