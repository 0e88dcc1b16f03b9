#!/usr/bin/env bash
# wine-run runs a program a second time only when its first run failed without printing
# anything, as when Wine fails to start it, and says so on stderr; a program that printed
# anything is never run again. Wine is a stand-in here that behaves as each case says.
#   wine-run-retries-only-silent-failures.sh <wine-run>
set -u
wine_run=$1
. "$(dirname "$0")/stand-in-wine.sh"
# The stand-in Wine: the n-th run does what the n-th of the comma-separated words of $BEHAVIOUR
# says:
# "silent<N>" ends with status N and prints nothing, "out<N>" and "err<N>" print a line on stdout
# or stderr and end with status N.
cat > "$work/wine/wine64" <<'STANDIN'
#!/bin/bash
echo "$WINEPREFIX" >> "$CALLS"
set -- ${BEHAVIOUR//,/ }
shift $(($(wc -l < "$CALLS") - 1))
case $1 in
  silent*) exit "${1#silent}" ;;
  out*) echo "a line"; exit "${1#out}" ;;
  err*) echo "a line" >&2; exit "${1#err}" ;;
esac
STANDIN
chmod +x "$work/wine/"*

failed=0
# behaviour | status wine-run must end with | runs | whether the notice is given
while read -r behaviour status runs notice; do
  : > "$work/calls"
  CALLS="$work/calls" BEHAVIOUR="$behaviour" WINE_BIN="$work/wine" \
    "$wine_run" --template "$work/prefixes/template" prog.exe >"$work/out" 2>"$work/err"
  got=$?
  got_runs=$(wc -l < "$work/calls")
  got_notice=no
  grep -q "running it once more" "$work/err" && got_notice=yes
  distinct=$(sort -u "$work/calls" | wc -l)
  left=$(find "$work/prefixes/runs" -mindepth 1 2>/dev/null | wc -l)
  # Every line a run printed is passed on.
  printed=$(echo "${behaviour//,/ }" | tr ' ' '\n' | head -n "$runs" | grep -c -v '^silent')
  passed_on=$(cat "$work/out" "$work/err" | grep -c "a line")
  if [ "$got" != "$status" ] || [ "$got_runs" != "$runs" ] || [ "$got_notice" != "$notice" ] ||
     [ "$distinct" != "$runs" ] || [ "$left" != 0 ] || [ "$passed_on" != "$printed" ]; then
    echo "$behaviour: status $got (want $status), $got_runs runs in $distinct clones (want $runs)," \
         "notice $got_notice (want $notice), $left files left, $passed_on lines passed on" \
         "(want $printed)"
    failed=1
  fi
done <<'CASES'
out3 3 1 no
err3 3 1 no
out0 0 1 no
silent0 0 1 no
silent1,out0 0 2 yes
silent1,silent1 1 2 yes
silent5,err5 5 2 yes
silent1,out0,out0 0 2 yes
CASES
[ "$failed" = 0 ] && echo "each case ran as often as it should"
exit "$failed"
