#!/usr/bin/env bash
# check-package.sh BUILD-DIR VERSION: makes the Debian packages of BUILD-DIR
# with CPack and checks what a user gets from them: pelorand (the command
# line) and pelorand-gui (the window), their dependencies and maintainer
# scripts, every installed file, the license, the desktop entry, AppStream
# and MIME files valid, and the unpacked program: pelorand alone showing
# VERSION, converting and resampling a file and naming the window's
# package; with pelorand-gui, finding its window module.
set -euo pipefail
source "$(dirname "$0")/../../scripts/say-why.sh"
build=$1 version=$2
here=$(cd "$(dirname "$0")" && pwd)
license=$here/../../LICENSE
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
cli=$work/out/pelorand_$version-1_amd64.deb gui=$work/out/pelorand-gui_$version-1_amd64.deb
[[ -f $cli && -f $gui && $(ls "$work/out"/*.deb | wc -l) -eq 2 ]] ||
    { echo "not the two packages pelorand and pelorand-gui in:"; ls "$work/out"; exit 1; }

depends_of() { dpkg-deb -f "$1" Depends | sed -E 's/ \([^)]*\)//g; s/, /\n/g'; }
# Only the libraries the command line loads: a server gets no window toolkit, no sound server.
for lib in libc6 libstdc++6 libsndfile1 libsoxr0; do
    depends_of "$cli" | grep -qxF "$lib" || fail "pelorand's Depends lack $lib: $(dpkg-deb -f "$cli" Depends)"
done
window_libs=$(depends_of "$cli" | grep -E 'gtk|wx|pulse|cairo|glib|x11|gdk' || true)
[[ -z $window_libs ]] || fail "pelorand depends on window or sound-server libraries: $window_libs"
for lib in pelorand libpulse0 libwxbase3.2-1 libwxgtk3.2-1; do
    depends_of "$gui" | grep -qxF "$lib" || fail "pelorand-gui's Depends lack $lib: $(dpkg-deb -f "$gui" Depends)"
done
[[ $(dpkg-deb -f "$gui" Depends) == "pelorand (= $version-1),"* ]] ||
    fail "pelorand-gui does not depend on this very pelorand: $(dpkg-deb -f "$gui" Depends)"
for deb in "$cli" "$gui"; do
    [[ $(dpkg-deb -f "$deb" Version) == "$version-1" ]] || fail "$deb: version $(dpkg-deb -f "$deb" Version)"
done

# Each package's scripts update the database of the files it installs, and no other.
scripts_check() {   # scripts_check DEB TOOL OTHER-TOOL
    local control=$work/control-${1##*/}
    dpkg-deb -e "$1" "$control"
    for script in postinst postrm; do
        [[ -x $control/$script ]] || { fail "${1##*/}: no executable $script"; continue; }
        grep -q "$2" "$control/$script" || fail "${1##*/}: $script does not run $2"
        ! grep -q "$3" "$control/$script" || fail "${1##*/}: $script runs $3"
        sh -n "$control/$script" || fail "${1##*/}: $script is not valid sh"
    done
}
scripts_check "$cli" update-mime-database update-desktop-database
scripts_check "$gui" update-desktop-database update-mime-database

# Every file of each package, and nothing else.
files_check() {   # files_check DEB ROOT FILE...
    local deb=$1 root=$2 unexpected
    shift 2
    dpkg-deb -x "$deb" "$root"
    # (the modules' folder is lib/pelorand, or lib/ARCH/pelorand for a /usr build)
    (cd "$root" && find . -type f | sed 's|^\./usr/||; s|^lib/[^/]*/pelorand/|lib/pelorand/|') >"$work/files"
    for file in "$@"; do grep -qxF "$file" "$work/files" || fail "${deb##*/}: missing /usr/$file"; done
    unexpected=$(grep -vxF -f <(printf '%s\n' "$@") "$work/files" || true)
    [[ -z $unexpected ]] || fail "${deb##*/}: unexpected files: $unexpected"
}
cli_files=(bin/pelorand lib/pelorand/pelorand-resample.so share/man/man1/pelorand.1.gz
           share/mime/packages/pelorand.xml share/doc/pelorand/copyright share/doc/pelorand/changelog.Debian.gz)
gui_files=(lib/pelorand/pelorand-gui.so share/applications/pelorand.desktop
           share/metainfo/com.orvessa.pelorand.metainfo.xml
           share/icons/hicolor/scalable/apps/pelorand.svg
           share/icons/hicolor/scalable/mimetypes/audio-x-alwfile.svg
           share/icons/hicolor/scalable/mimetypes/audio-x-ulwfile.svg
           share/doc/pelorand-gui/copyright share/doc/pelorand-gui/changelog.Debian.gz)
files_check "$cli" "$work/cli" "${cli_files[@]}"
files_check "$gui" "$work/gui" "${gui_files[@]}"
usr=$work/gui/usr
zcat "$work/cli/usr/share/man/man1/pelorand.1.gz" | cmp -s - "$here/../../res/pelorand.1" || fail "manual page"

# The license: MIT, "The Pelorand developers", in Debian's machine-readable form.
for copyright in "$work/cli/usr/share/doc/pelorand/copyright" "$usr/share/doc/pelorand-gui/copyright"; do
    [[ $(head -n 1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
        fail "$copyright: not the machine-readable format"
    grep -qx 'Copyright: The Pelorand developers' "$copyright" || fail "$copyright: no copyright holder"
    [[ $(grep -c '^License: Expat$' "$copyright") == 2 ]] || fail "$copyright: not the Expat (MIT) license"
    diff <(awk 'seen == 2 { sub(/^ /, ""); sub(/^\.$/, ""); print } /^License: Expat$/ { seen++ }' "$copyright") \
         <(sed -n '/^Permission/,$p' "$license") >/dev/null || fail "$copyright: the license text differs from LICENSE"
done
grep -q 'Copyright (c) The Pelorand developers' "$license" && grep -q '^MIT License$' "$license" || fail "LICENSE"
grep -q '<project_license>MIT</project_license>' "$usr/share/metainfo/com.orvessa.pelorand.metainfo.xml" ||
    fail "metainfo lacks project_license MIT"

desktop-file-validate "$usr/share/applications/pelorand.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$usr/share/metainfo/com.orvessa.pelorand.metainfo.xml" >"$work/as.log" 2>&1 ||
    { cat "$work/as.log"; fail "AppStream metainfo"; }
grep -qx 'Icon=pelorand' "$usr/share/applications/pelorand.desktop" || fail "desktop entry's icon"

# The MIME package, compiled as update-mime-database does on install, maps
# each raw extension to its type, and each type has its icon.
mkdir -p "$work/mime/packages"
cp "$work/cli/usr/share/mime/packages/pelorand.xml" "$work/mime/packages/"
# (in the search path, or it prints a note that it is not)
XDG_DATA_DIRS=$work update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || fail "update-mime-database failed"
cat "$work/mime.log"
[[ -s $work/mime.log ]] && fail "update-mime-database complained"
for pair in audio/x-alwfile:alw audio/x-ulwfile:ulw; do
    type=${pair%%:*} ext=${pair##*:}
    grep -qE "^[0-9]+:$type:\*\.$ext$" "$work/mime/globs2" || fail "globs2 lacks $type *.$ext"
    [[ -f $usr/share/icons/hicolor/scalable/mimetypes/${type/\//-}.svg ]] || fail "no icon for $type"
done

# The unpacked command line alone, away from the build tree.
pelorand=$work/cli/usr/bin/pelorand
[[ $("$pelorand" --version) == "Pelorand, ver. $version" ]] || fail "--version: $("$pelorand" --version)"
"$here/make-wave.sh" "$work/call.wav" 1 8000 1
"$here/make-wave.sh" "$work/stereo.wav" 2 8000 1
(cd "$work" && "$pelorand" call.wav alaw.wav --format=alaw && "$pelorand" alaw.wav --export) ||
    fail "batch conversion exit code $?"
[[ $(head -c 8000 "$work/alaw.alw" 2>/dev/null | od -An -tx1 -v | tr -s ' \n' '\n' | grep -v '^$' | sort -u) == ab ]] ||
    fail "alaw.alw is not 8000 bytes of A-law silence"
[[ $(stat -c %s "$work/alaw.alw" 2>/dev/null) == 8000 ]] || fail "alaw.alw size"
# The resampling module, found in the installed library folder.
(cd "$work" && "$pelorand" stereo.wav mono.wav --format=alaw --resample) || fail "--resample exit code $?"
[[ $(od -An -tx1 -j 20 -N 8 "$work/mono.wav" 2>/dev/null | tr -d ' ') == 06000100401f0000 ]] ||
    fail "--resample did not make an 8000 Hz mono A-law wave"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$pelorand" 2>&1) && fail "ran without a window module"
grep -q 'the window is in the package pelorand-gui' <<<"$out" || fail "no word of the window's package: $out"

# Both packages unpacked together: without a display the window module is
# loaded and then refuses politely.
dpkg-deb -x "$gui" "$work/cli"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$pelorand" 2>&1) && fail "ran without a display"
grep -q 'no display' <<<"$out" || fail "the window module did not load: $out"
exit "$status"
