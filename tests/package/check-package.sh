#!/usr/bin/env bash
# check-package.sh BUILD-DIR VERSION: makes the Debian package of BUILD-DIR
# with CPack and checks what a user gets from it: its dependencies and
# maintainer scripts, every installed file, the desktop entry, AppStream and
# MIME files valid, and the unpacked program showing VERSION, converting a
# file and finding its window module.
set -euo pipefail
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/pelorand_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "no single package in:"; ls "$work/out"; exit 1; }
deb=${debs[0]}

[[ $(dpkg-deb -f "$deb" Package) == pelorand ]] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[[ $(dpkg-deb -f "$deb" Version) == "$version-1" ]] || fail "version: $(dpkg-deb -f "$deb" Version)"
# The packages of the shared libraries the program and its window module load.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libpulse0 libsndfile1 libsoxr0 libwxbase3.2-1 libwxgtk3.2-1; do
    sed -E 's/ \([^)]*\)//g; s/, /\n/g' <<<"$depends" | grep -qxF "$lib" || fail "Depends lacks $lib: $depends"
done

dpkg-deb -e "$deb" "$work/control"
for script in postinst postrm; do
    [[ -x $work/control/$script ]] || { fail "no executable $script"; continue; }
    for tool in update-mime-database update-desktop-database; do
        grep -q "$tool" "$work/control/$script" || fail "$script does not run $tool"
    done
    sh -n "$work/control/$script" || fail "$script is not valid sh"
done

dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
files=(bin/pelorand
       share/applications/pelorand.desktop
       share/mime/packages/pelorand.xml
       share/metainfo/com.orvessa.pelorand.metainfo.xml
       share/man/man1/pelorand.1
       share/icons/hicolor/scalable/apps/pelorand.svg
       share/icons/hicolor/scalable/mimetypes/audio-x-alwfile.svg
       share/icons/hicolor/scalable/mimetypes/audio-x-ulwfile.svg)
for file in "${files[@]}"; do [[ -f $usr/$file ]] || fail "missing /usr/$file"; done
for module in pelorand-gui.so pelorand-resample.so; do
    modules=("$usr"/lib/pelorand/$module "$usr"/lib/*/pelorand/$module)
    modules=($(ls "${modules[@]}" 2>/dev/null || true))
    [[ ${#modules[@]} -eq 1 ]] || fail "module $module: ${modules[*]:-none}"
done
unexpected=$(cd "$work/root" && find . -type f | sed 's|^\./usr/||' | grep -vxF -f <(printf '%s\n' "${files[@]}") |
             grep -vE '^lib/(.*/)?pelorand/pelorand-(gui|resample)\.so$' || true)
[[ -z $unexpected ]] || fail "unexpected files: $unexpected"

desktop-file-validate "$usr/share/applications/pelorand.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$usr/share/metainfo/com.orvessa.pelorand.metainfo.xml" >"$work/as.log" 2>&1 ||
    { cat "$work/as.log"; fail "AppStream metainfo"; }
grep -qx 'Icon=pelorand' "$usr/share/applications/pelorand.desktop" || fail "desktop entry's icon"

# The MIME package, compiled as update-mime-database does on install, maps
# each raw extension to its type, and each type has its icon.
mkdir -p "$work/mime/packages"
cp "$usr/share/mime/packages/pelorand.xml" "$work/mime/packages/"
# (in the search path, or it prints a note that it is not)
XDG_DATA_DIRS=$work update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || fail "update-mime-database failed"
cat "$work/mime.log"
[[ -s $work/mime.log ]] && fail "update-mime-database complained"
for pair in audio/x-alwfile:alw audio/x-ulwfile:ulw; do
    type=${pair%%:*} ext=${pair##*:}
    grep -qE "^[0-9]+:$type:\*\.$ext$" "$work/mime/globs2" || fail "globs2 lacks $type *.$ext"
    [[ -f $usr/share/icons/hicolor/scalable/mimetypes/${type/\//-}.svg ]] || fail "no icon for $type"
done

# The unpacked program, away from the build tree.
pelorand=$usr/bin/pelorand
[[ $("$pelorand" --version) == "Pelorand, ver. $version" ]] || fail "--version: $("$pelorand" --version)"
# One second of silence as an 8000 Hz mono 16-bit wave, to A-law and out raw.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
{ printf 'RIFF'; le32 16036; printf 'WAVEfmt '; le32 16
  printf '\x01\x00\x01\x00'; le32 8000; le32 16000; printf '\x02\x00\x10\x00'
  printf 'data'; le32 16000; head -c 16000 /dev/zero; } >"$work/call.wav"
(cd "$work" && "$pelorand" call.wav alaw.wav --format=alaw && "$pelorand" alaw.wav --export) ||
    fail "batch conversion exit code $?"
[[ $(head -c 8000 "$work/alaw.alw" 2>/dev/null | od -An -tx1 -v | tr -s ' \n' '\n' | grep -v '^$' | sort -u) == ab ]] ||
    fail "alaw.alw is not 8000 bytes of A-law silence"
[[ $(stat -c %s "$work/alaw.alw" 2>/dev/null) == 8000 ]] || fail "alaw.alw size"
# Without a display the window module is loaded and then refuses politely.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$pelorand" 2>&1) && fail "ran without a display"
grep -q 'no display' <<<"$out" || fail "the window module did not load: $out"
exit "$status"
