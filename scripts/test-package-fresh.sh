#!/usr/bin/env bash
# Installs the Debian packages with apt on a fresh Debian 12 and uses them
# there. Checks both packages with lintian (no errors), makes a minimal
# bookworm system with debootstrap in a scratch folder, gives it the
# desktop's MIME and desktop-entry tools, and installs with apt (which
# fetches the dependencies a package names, and nothing it only recommends):
# first pelorand alone, checking that no GTK, wx or PulseAudio library came
# with it, that `pelorand --version`, batch conversions and resampling run,
# that .alw and .ulw are in the MIME database, and that a window start names
# the package with the window; then pelorand-gui, checking that the window
# module loads (it gets as far as asking for a display) and the desktop entry
# is in the desktop database. Then removes them with apt, one by one, and
# checks that what each brought went with it.
#   scripts/test-package-fresh.sh [PELORAND.deb PELORAND-GUI.deb]
#       (default: scripts/build-package.sh makes them)
#   PEL_DEBIAN_MIRROR  the archive to bootstrap from (default: this machine's
#                      apt source for bookworm, scripts/debian-mirror.sh)
#   PEL_KEEP_FRESH=1   keep the scratch system (its folder is printed)
# Needs root and the Debian archive; takes a few minutes.
set -euo pipefail
source "$(dirname "$0")/say-why.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
[[ $(id -u) -eq 0 ]] || { echo "run as root (debootstrap and chroot)" >&2; exit 1; }

if (($# == 0)); then
    mapfile -t debs < <("$root/scripts/build-package.sh")
else
    debs=("$@")
fi
cli= gui=
for deb in "${debs[@]}"; do
    [[ -f $deb ]] || { echo "no package: $deb" >&2; exit 1; }
    case $(dpkg-deb -f "$deb" Package) in
    pelorand) cli=$deb ;;
    pelorand-gui) gui=$deb ;;
    esac
done
[[ -n $cli && -n $gui ]] || { echo "need the packages pelorand and pelorand-gui, got: ${debs[*]}" >&2; exit 1; }
version=$(dpkg-deb -f "$cli" Version)

"$root/scripts/ensure-packages.sh" <(printf '%s\n' debootstrap lintian)

status=0
start=$(date +%s)
echo "lintian on $(basename "$cli") and $(basename "$gui")..." >&2
# lintian refuses nothing for running as root, but says so on every run. It
# leaves the caches of the programs it read in its temporary folder: one of
# our own, removed after it.
lint=$(mktemp -d)
if TMPDIR=$lint lintian --fail-on error --tag-display-limit 0 "$cli" "$gui" >"$lint/report" 2>&1; then
    echo "ok: lintian: no errors ($(grep -c '^W:' "$lint/report" || true) warnings)"
else
    grep -v 'root privileges' "$lint/report" >&2
    echo "FAIL: lintian found errors"; status=1
fi
rm -rf "$lint"

mirror=${PEL_DEBIAN_MIRROR:-$("$root/scripts/debian-mirror.sh" bookworm)}

fresh=$(mktemp -d /var/tmp/pel-fresh.XXXXXX)
mounted=0
cleanup() {
    ((mounted)) && umount "$fresh/proc" 2>/dev/null || true
    if [[ ${PEL_KEEP_FRESH:-0} == 1 ]]; then
        echo "scratch system kept in $fresh" >&2
    else
        rm -rf --one-file-system "$fresh"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP   # still unmount and remove the scratch system

echo "making a minimal Debian 12 in $fresh from $mirror..." >&2
debootstrap --variant=minbase bookworm "$fresh" "$mirror" >"$fresh.log" 2>&1 ||
    { tail -n 20 "$fresh.log" >&2; rm -f "$fresh.log"; echo "debootstrap failed" >&2; exit 1; }
rm -f "$fresh.log"
cp /etc/resolv.conf "$fresh/etc/resolv.conf"
mount -t proc proc "$fresh/proc" && mounted=1
cp "$cli" "$gui" "$root/tests/package/make-wave.sh" "$fresh/tmp/"
in_fresh() { chroot "$fresh" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
                 DEBIAN_FRONTEND=noninteractive "$@"; }

apt_in_fresh() {   # apt-get in the fresh system, its messages shown only when it fails
    in_fresh apt-get -y -q "$@" >"$fresh/tmp/apt.log" 2>&1 ||
        { cat "$fresh/tmp/apt.log" >&2; echo "apt-get $* failed in the fresh system" >&2; return 1; }
}
apt_in_fresh update
# What a desktop has anyway; the packages themselves must bring everything else.
apt_in_fresh install --no-install-recommends shared-mime-info desktop-file-utils

# The checks, run inside the fresh system: check.sh STAGE VERSION
cat >"$fresh/tmp/check.sh" <<'CHECK'
set -u
stage=$1 version=$2
status=0
fail() { echo "FAIL: $*"; status=1; }
pass() { echo "ok: $*"; }
cd /tmp

if [ "$stage" = cli ]; then
    window=$(dpkg-query -W -f '${Package}\n' | grep -E '^lib(gtk|wx|pulse)|^libgdk|^libx11' | tr '\n' ' ')
    libs=$(find / -xdev \( -name 'libgtk-3.so*' -o -name 'libwx_*.so*' -o -name 'libpulse*.so*' \) 2>/dev/null | tr '\n' ' ')
    [ -z "$window$libs" ] && pass "pelorand alone: no GTK, wx or PulseAudio package or library" ||
        fail "pelorand brought window or sound-server parts: $window $libs"

    got=$(pelorand --version) && [ "$got" = "Pelorand, ver. ${version%%-*}" ] &&
        pass "pelorand --version: $got" || fail "pelorand --version: $got"
    sh /tmp/make-wave.sh call.wav 1 8000 1
    sh /tmp/make-wave.sh stereo.wav 2 8000 1
    pelorand call.wav alaw.wav --format=alaw && pass "pelorand call.wav alaw.wav --format=alaw" || fail "--format=alaw: $?"
    pelorand alaw.wav --export && pass "pelorand alaw.wav --export" || fail "--export: $?"
    [ "$(stat -c %s alaw.alw 2>/dev/null)" = 8000 ] && [ "$(od -An -tx1 -v alaw.alw | tr -s ' \n' '\n' | sort -u | grep .)" = ab ] &&
        pass "alaw.alw: 8000 bytes of A-law silence" || fail "alaw.alw"
    pelorand alaw.alw back.wav --import && [ "$(stat -c %s back.wav)" -gt 8000 ] &&
        pass "pelorand alaw.alw back.wav --import" || fail "--import"
    pelorand stereo.wav mono.wav --format=alaw --resample &&
        [ "$(od -An -tx1 -j 20 -N 8 mono.wav | tr -d ' ')" = 06000100401f0000 ] &&
        pass "pelorand stereo.wav mono.wav --format=alaw --resample: 8000 Hz mono A-law" || fail "--resample"
    out=$(timeout 20 pelorand 2>&1)
    code=$?
    [ $code = 2 ] && echo "$out" | grep -q 'the window is in the package pelorand-gui' &&
        pass "without pelorand-gui, a window start (exit $code): $(echo "$out" | tail -n 1)" ||
        fail "window start without pelorand-gui, exit $code: $out"
    grep -q ':audio/x-alwfile:\*\.alw$' /usr/share/mime/globs2 && grep -q ':audio/x-ulwfile:\*\.ulw$' /usr/share/mime/globs2 &&
        pass "MIME database: *.alw and *.ulw" || fail "MIME database lacks the raw types"
    [ -f /usr/share/man/man1/pelorand.1.gz ] && [ -f /usr/share/doc/pelorand/copyright ] &&
        pass "manual page and copyright installed" || fail "manual page or copyright missing"
else
    module=$(dpkg -L pelorand-gui | grep '/pelorand-gui.so$')
    missing=$(ldd "$module" | grep 'not found')
    [ -n "$module" ] && [ -z "$missing" ] && pass "window module $module: every library found" || fail "window module: $missing"
    out=$(timeout 20 pelorand 2>&1) && fail "the window ran without a display"
    echo "$out" | grep -q 'no display' && pass "without a display: $out" || fail "window module not loaded: $out"
    grep -q 'pelorand.desktop' /usr/share/applications/mimeinfo.cache &&
        pass "desktop database: $(grep -c pelorand.desktop /usr/share/applications/mimeinfo.cache) types open with pelorand.desktop" ||
        fail "desktop database lacks pelorand.desktop"
    [ -f /usr/share/metainfo/com.orvessa.pelorand.metainfo.xml ] && [ -f /usr/share/doc/pelorand-gui/copyright ] &&
        pass "AppStream metainfo and copyright installed" || fail "metainfo or copyright missing"
fi
exit "$status"
CHECK

echo "installing $(basename "$cli") alone with apt..." >&2
apt_in_fresh install --no-install-recommends "/tmp/$(basename "$cli")"
in_fresh sh /tmp/check.sh cli "$version" || status=1
echo "installing $(basename "$gui") with apt..." >&2
apt_in_fresh install --no-install-recommends "/tmp/$(basename "$gui")"
in_fresh sh /tmp/check.sh gui "$version" || status=1

echo "removing the packages with apt..." >&2
apt_in_fresh purge pelorand-gui
if in_fresh sh -c '! grep -q pelorand.desktop /usr/share/applications/mimeinfo.cache && [ ! -e /usr/lib/pelorand/pelorand-gui.so ] &&
                   pelorand --version >/dev/null'; then
    echo "ok: pelorand-gui removed: the window module and the desktop entry are gone, the command line stays"
else
    echo "FAIL: something of pelorand-gui is left after apt-get purge, or pelorand went with it"; status=1
fi
apt_in_fresh purge pelorand
if in_fresh sh -c '! command -v pelorand >/dev/null && ! grep -q "x-alwfile\|x-ulwfile" /usr/share/mime/globs2 && [ ! -e /usr/lib/pelorand ]'; then
    echo "ok: pelorand removed: the program, its module and the raw types are gone"
else
    echo "FAIL: something of pelorand is left after apt-get purge"; status=1
fi
echo "fresh Debian 12 install test of $(basename "$cli") and $(basename "$gui"): $( ((status)) && echo FAILED || echo passed) in $(($(date +%s) - start)) s"
exit "$status"
