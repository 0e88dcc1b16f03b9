#!/usr/bin/env bash
# Fails unless the DLL exports exactly the names of the given lists (one name a line), nothing
# more and nothing less: without a complete export list the linker would export every symbol.
#   check-exports.sh <objdump> <dll> <list>...
set -u
objdump=$1; dll=$2; shift 2
dump=$("$objdump" -p "$dll") || { echo "cannot read $dll"; exit 1; }
actual=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
expected=$(cat "$@" | sed '/^[[:space:]]*$/d' | sort)
[ -n "$expected" ] || { echo "no expected names in $*"; exit 1; }
if [ "$actual" != "$expected" ]; then
  echo "exports of $(basename "$dll") differ from the lists (< expected, > exported):"
  diff <(echo "$expected") <(echo "$actual")
  exit 1
fi
echo "$(wc -l <<<"$actual") exports as listed"
