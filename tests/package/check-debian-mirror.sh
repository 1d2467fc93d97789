#!/usr/bin/env bash
# check-debian-mirror.sh: scripts/debian-mirror.sh finds the bookworm archive
# in apt source lists of either kind, written here into scratch apt folders.
set -euo pipefail
mirror=$(cd "$(dirname "$0")/../.." && pwd)/scripts/debian-mirror.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
n=0

# case EXPECTED NAME: the files are written into $apt before; EXPECTED empty: no archive found
check() {
    local expected=$1 name=$2 got rc=0
    got=$("$mirror" bookworm "$apt" 2>"$work/err") || rc=$?
    if [[ -z $expected ]]; then
        [[ $rc -eq 1 && -z $got && $(cat "$work/err") == *"no apt source for bookworm"* ]] ||
            { echo "FAIL: $name: exit $rc, '$got', $(cat "$work/err")"; status=1; }
    elif [[ $rc -ne 0 || $got != "$expected" ]]; then
        echo "FAIL: $name: exit $rc, '$got' instead of '$expected' $(cat "$work/err")"; status=1
    fi
}
fresh() { n=$((n + 1)); apt=$work/apt$n; mkdir -p "$apt"; }

fresh   # what debootstrap writes: one line, and no sources.list.d at all
echo 'deb http://deb.debian.org/debian bookworm main' >"$apt/sources.list"
check http://deb.debian.org/debian "one-line sources.list alone"

fresh
mkdir "$apt/sources.list.d"
cat >"$apt/sources.list" <<'LIST'
# deb http://old.example/debian bookworm main
deb-src http://src.example/debian bookworm main
deb http://deb.debian.org/debian-security bookworm-security main
deb [ arch=amd64 signed-by=/usr/share/keyrings/x.gpg ] http://mirror.example/debian/ bookworm main contrib
LIST
check http://mirror.example/debian "options with spaces, other suites and types skipped"

fresh
mkdir "$apt/sources.list.d"
echo 'deb [arch=amd64] http://list.example/debian bookworm main' >"$apt/sources.list.d/extra.list"
check http://list.example/debian "a .list file beside no sources.list"

fresh
mkdir "$apt/sources.list.d"
cat >"$apt/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security

Types: deb-src
URIs: http://src.example/debian
Suites: bookworm

Types: deb
URIs: http://off.example/debian
Suites: bookworm
Enabled: no

Types: deb
# a comment inside the stanza
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
SOURCES
echo 'deb http://one-line.example/debian bookworm main' >"$apt/sources.list"
check http://deb.debian.org/debian "deb822 first, its fourth stanza"

fresh
mkdir "$apt/sources.list.d"
printf 'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: trixie\n' >"$apt/sources.list.d/debian.sources"
echo 'deb http://one-line.example/debian bookworm main' >"$apt/sources.list"
check http://one-line.example/debian "deb822 without bookworm, then one-line"

fresh
mkdir "$apt/sources.list.d"
printf 'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: trixie\n' >"$apt/sources.list.d/debian.sources"
check "" "no bookworm anywhere"

fresh
check "" "an empty apt folder"

((status)) || echo "ok: $n apt folders, each archive found or refused with a reason"
exit "$status"
