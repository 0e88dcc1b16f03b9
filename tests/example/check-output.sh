#!/usr/bin/env bash
# Passes when the command ends with status 0 and prints exactly the expected text (line ends
# compared without their carriage returns); otherwise shows the difference.
#   check-output.sh <expected-file> <command> [args...]
set -u
expected=$1; shift
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$@" | tr -d '\r' > "$actual"
status=${PIPESTATUS[0]}
diff -u --label expected --label printed "$expected" "$actual" || { echo "the output differs" >&2; exit 1; }
[ "$status" -eq 0 ] || { echo "the program ended with status $status" >&2; exit 1; }
exit 0
