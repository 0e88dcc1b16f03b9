#!/usr/bin/env bash
# Passes only when the command exits with the expected status: a test that expects a failure
# must not pass because its command could not run at all.
#   expect-status.sh <status> <command> [args...]
set -u
expected=$1; shift
"$@"
status=$?
[ "$status" -eq "$expected" ] && exit 0
echo "expected exit status $expected, got $status" >&2
exit 1
