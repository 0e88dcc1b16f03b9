#!/usr/bin/env bash
# wine-run must start Wine with the kernel's address randomization off (a randomized heap can take
# the address Wine needs and end the run before the program starts), start it once, pass its output
# through and keep its exit status. Wine and wineserver are stand-ins here: the one for wine64 notes
# each start and the personality it was started with, prints and fails.
#   wine-run-fixed-layout.sh <wine-run>
set -u
wine_run=$1
. "$(dirname "$0")/stand-in-wine.sh"
cat > "$work/wine/wine64" <<WINE
#!/bin/sh
echo started >> "$work/starts"
echo "personality \$(cat /proc/self/personality)"
echo "the program failed" >&2
exit 3
WINE
chmod +x "$work/wine/"*

WINE_BIN="$work/wine" "$wine_run" --template "$work/prefixes/template" prog.exe \
  >"$work/out" 2>"$work/err"
status=$?
starts=$(grep -c . "$work/starts" 2>/dev/null)
personality=$(sed -n 's/^personality //p' "$work/out")
fail() { echo "$1"; echo "stdout:"; cat "$work/out"; echo "stderr:"; cat "$work/err"; exit 1; }
[ "$status" -eq 3 ] || fail "expected exit status 3, got $status"
[ "$starts" = 1 ] || fail "expected one start of Wine, got ${starts:-0}"
grep -qx "the program failed" "$work/err" || fail "the program's stderr did not come through"
[ -n "$personality" ] || fail "the program's stdout did not come through"
# ADDR_NO_RANDOMIZE
[ $((0x$personality & 0x0040000)) -ne 0 ] || fail "Wine was started with address randomization on"
echo "one start, status 3, output passed through, personality $personality"
