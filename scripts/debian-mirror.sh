#!/usr/bin/env bash
# Prints the archive this machine installs a Debian suite from, as apt's
# sources name it: deb822 .sources files (Types: deb, Suites: ... SUITE ...,
# not Enabled: no) and one-line entries ("deb [options] URI SUITE ...") of
# sources.list and .list files, the first match in that order.
#   scripts/debian-mirror.sh [SUITE [APT-DIR]]   (default: bookworm /etc/apt)
set -euo pipefail
source "$(dirname "$0")/say-why.sh"
suite=${1:-bookworm}
apt_dir=${2:-/etc/apt}

shopt -s nullglob
deb822=("$apt_dir"/sources.list.d/*.sources)
one_line=("$apt_dir"/sources.list "$apt_dir"/sources.list.d/*.list)
existing=()
for file in "${one_line[@]}"; do [[ -f $file ]] && existing+=("$file"); done

mirror=
if ((${#deb822[@]})); then
    mirror=$(awk -v suite="$suite" '
        function flush() {
            if (!found && deb && ok && on && uri != "") { print uri; found = 1; exit }
            deb = ok = 0; on = 1; uri = ""
        }
        BEGIN             { on = 1 }
        /^[ \t]*#/        { next }
        /^[ \t]*$/        { flush(); next }
        tolower($1) == "types:"   { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
        tolower($1) == "uris:"    { uri = $2 }
        tolower($1) == "suites:"  { for (i = 2; i <= NF; i++) if ($i == suite) ok = 1 }
        tolower($1) == "enabled:" { on = tolower($2) != "no" }
        END               { flush() }' "${deb822[@]}")
fi
if [[ -z $mirror ]] && ((${#existing[@]})); then
    mirror=$(awk -v suite="$suite" '
        /^[ \t]*#/ { next }
        $1 == "deb" {
            line = $0
            gsub(/\[[^]]*\]/, " ", line)   # options, spaces inside them too
            n = split(line, word, /[ \t]+/)
            k = 0
            for (i = 1; i <= n; i++) if (word[i] != "") field[++k] = word[i]
            if (k >= 3 && field[3] == suite) { print field[2]; exit }
        }' "${existing[@]}")
fi
if [[ -z $mirror ]]; then
    echo "${0##*/}: no apt source for $suite in $apt_dir/sources.list, $apt_dir/sources.list.d/*.list or *.sources" >&2
    exit 1
fi
echo "${mirror%/}"
