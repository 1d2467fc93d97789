#!/usr/bin/env bash
# check-man-page.sh PROGRAM MAN-PAGE: the manual page formats without
# warnings and lists every switch and every exit code that --help lists.
set -euo pipefail
program=$1 page=$2

warnings=$(groff -t -man -Tutf8 -ww -z "$page" 2>&1)
if [[ -n $warnings ]]; then
    echo "groff warns about $page:"; echo "$warnings"; exit 1
fi
text=$(groff -t -man -Tutf8 -P-cbou "$page" 2>/dev/null)
help=$("$program" --help)

status=0
while read -r switch; do
    grep -qF -- "$switch" <<<"$text" || { echo "missing switch: $switch"; status=1; }
done < <(grep -oE -- '--[a-z]+' <<<"$help" | sort -u)
while read -r code words; do
    grep -qE -- "^ *$code +$(sed 's/[.[\*^$]/\\&/g' <<<"$words")\$" <<<"$text" ||
        { echo "missing exit code: $code $words"; status=1; }
done < <(sed -n '/^Exit codes:/,$p' <<<"$help" | tail -n +2)
exit "$status"
