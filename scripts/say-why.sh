# Sourced by the project's scripts, which run under set -euo pipefail: a
# command that stops a script is named on standard error with its line and
# exit status, so that no script ends without saying why.
set -E
trap 'pel_status=$?; echo "${0##*/}: stopped at line $LINENO: $BASH_COMMAND (exit status $pel_status)" >&2' ERR
