#!/usr/bin/env bash
# Installs the Debian package with apt on a fresh Debian 12 and uses it there.
# Makes a minimal bookworm system with debootstrap in a scratch folder, gives
# it the desktop's MIME and desktop-entry tools, installs the package with
# apt (which fetches the dependencies the package names, and nothing it only
# recommends), and checks inside it that `pelorand --version` and batch
# conversions run, that the window module loads (it gets as far as asking
# for a display), that .alw and .ulw are in the MIME database and the desktop
# entry in the desktop database; then removes the package with apt and
# checks that the types went with it.
#   scripts/test-package-fresh.sh [PACKAGE.deb]   (default: scripts/build-package.sh makes one)
#   PEL_DEBIAN_MIRROR  the archive to bootstrap from (default: this machine's apt source for bookworm)
#   PEL_KEEP_FRESH=1   keep the scratch system (its folder is printed)
# Needs root and the Debian archive; takes a few minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[[ $(id -u) -eq 0 ]] || { echo "run as root (debootstrap and chroot)" >&2; exit 1; }

deb=${1:-}
if [[ -z $deb ]]; then
    deb=$("$root/scripts/build-package.sh")
fi
[[ -f $deb ]] || { echo "no package: $deb" >&2; exit 1; }
version=$(dpkg-deb -f "$deb" Version)

"$root/scripts/ensure-packages.sh" <(echo debootstrap)

# The archive this machine installs bookworm from: deb822 sources first,
# then one-line ones.
mirror=${PEL_DEBIAN_MIRROR:-}
if [[ -z $mirror ]]; then
    mirror=$(awk '
        /^URIs:/   { uri = $2 }
        /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") ok = 1 }
        /^$/       { if (ok && uri) { print uri; exit } ok = 0; uri = "" }
        END        { if (ok && uri) print uri }' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
fi
if [[ -z $mirror ]]; then
    mirror=$(awk '$1 == "deb" { for (i = 2; i < NF; i++) if ($i !~ /^\[/ && $(i + 1) == "bookworm") { print $i; exit } }' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -n 1)
fi
[[ -n $mirror ]] || { echo "no apt source for bookworm here: set PEL_DEBIAN_MIRROR" >&2; exit 1; }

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

start=$(date +%s)
echo "making a minimal Debian 12 in $fresh..." >&2
debootstrap --variant=minbase bookworm "$fresh" "$mirror" >"$fresh.log" 2>&1 ||
    { tail -n 20 "$fresh.log" >&2; rm -f "$fresh.log"; exit 1; }
rm -f "$fresh.log"
cp /etc/resolv.conf "$fresh/etc/resolv.conf"
mount -t proc proc "$fresh/proc" && mounted=1
cp "$deb" "$fresh/tmp/"
in_fresh() { chroot "$fresh" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
                 DEBIAN_FRONTEND=noninteractive "$@"; }

apt_in_fresh() {   # apt-get in the fresh system, its messages shown only when it fails
    in_fresh apt-get -y -q "$@" >"$fresh/tmp/apt.log" 2>&1 || { cat "$fresh/tmp/apt.log" >&2; return 1; }
}
echo "installing $(basename "$deb") with apt..." >&2
apt_in_fresh update
# What a desktop has anyway; the package itself must bring everything else.
apt_in_fresh install --no-install-recommends shared-mime-info desktop-file-utils
apt_in_fresh install --no-install-recommends "/tmp/$(basename "$deb")"

# The checks, run inside the fresh system.
cat >"$fresh/tmp/check.sh" <<'CHECK'
set -u
version=$1
status=0
fail() { echo "FAIL: $*"; status=1; }
pass() { echo "ok: $*"; }

got=$(pelorand --version) && [ "$got" = "Pelorand, ver. ${version%%-*}" ] &&
    pass "pelorand --version: $got" || fail "pelorand --version: $got"

# One second of silence as an 8000 Hz mono 16-bit wave (bytes written by hand:
# the fresh system has no sound tools).
cd /tmp
{ printf 'RIFF\044\076\000\000WAVEfmt \020\000\000\000\001\000\001\000\100\037\000\000\200\076\000\000\002\000\020\000'
  printf 'data\200\076\000\000'; head -c 16000 /dev/zero; } >call.wav
pelorand call.wav alaw.wav --format=alaw && pass "pelorand call.wav alaw.wav --format=alaw" || fail "--format=alaw: $?"
pelorand alaw.wav --export && pass "pelorand alaw.wav --export" || fail "--export: $?"
[ "$(stat -c %s alaw.alw 2>/dev/null)" = 8000 ] && [ "$(od -An -tx1 -v alaw.alw | tr -s ' \n' '\n' | sort -u | grep .)" = ab ] &&
    pass "alaw.alw: 8000 bytes of A-law silence" || fail "alaw.alw"
pelorand alaw.alw back.wav --import && [ "$(stat -c %s back.wav)" -gt 8000 ] &&
    pass "pelorand alaw.alw back.wav --import" || fail "--import"

module=$(dpkg -L pelorand | grep '/pelorand-gui.so$')
missing=$(ldd "$module" | grep 'not found')
[ -n "$module" ] && [ -z "$missing" ] && pass "window module $module: every library found" || fail "window module: $missing"
out=$(timeout 20 pelorand 2>&1) && fail "the window ran without a display"
echo "$out" | grep -q 'no display' && pass "without a display: $out" || fail "window module not loaded: $out"

grep -q ':audio/x-alwfile:\*\.alw$' /usr/share/mime/globs2 && grep -q ':audio/x-ulwfile:\*\.ulw$' /usr/share/mime/globs2 &&
    pass "MIME database: *.alw and *.ulw" || fail "MIME database lacks the raw types"
grep -q 'pelorand.desktop' /usr/share/applications/mimeinfo.cache &&
    pass "desktop database: $(grep -c pelorand.desktop /usr/share/applications/mimeinfo.cache) types open with pelorand.desktop" ||
    fail "desktop database lacks pelorand.desktop"
[ -f /usr/share/man/man1/pelorand.1 ] && [ -f /usr/share/metainfo/com.orvessa.pelorand.metainfo.xml ] &&
    pass "manual page and AppStream metainfo installed" || fail "manual page or metainfo missing"
exit "$status"
CHECK
status=0
in_fresh sh /tmp/check.sh "$version" || status=1

echo "removing the package with apt..." >&2
apt_in_fresh purge pelorand
if in_fresh sh -c '! command -v pelorand >/dev/null && ! grep -q "x-alwfile\|x-ulwfile" /usr/share/mime/globs2 &&
                   ! grep -q pelorand.desktop /usr/share/applications/mimeinfo.cache'; then
    echo "ok: removed: the program, the raw types and the desktop entry are gone"
else
    echo "FAIL: something of the package is left after apt-get purge"; status=1
fi
echo "fresh Debian 12 install test of $(basename "$deb"): $( ((status)) && echo FAILED || echo passed) in $(($(date +%s) - start)) s"
exit "$status"
