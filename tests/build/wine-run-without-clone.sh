#!/usr/bin/env bash
# wine-run must stop when it cannot make its clone: it must neither copy the prefix elsewhere
# nor start Wine. Wine, wineserver, cp and rm are stand-ins here that only record their calls,
# so a wine-run that went on could do no harm.
#   wine-run-without-clone.sh <wine-run>
set -u
wine_run=$1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/wine" "$work/template"
for f in system.reg user.reg userdef.reg; do : > "$work/template/$f"; done
: > "$work/runs"   # a file where the clones' folder should go
for tool in wine64 wineserver; do
  printf '#!/bin/sh\necho "%s WINEPREFIX=$WINEPREFIX $*" >> "%s/calls"\n' "$tool" "$work" > "$work/wine/$tool"
done
for tool in cp rm; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\nexit 1\n' "$tool" "$work" > "$work/bin/$tool"
done
chmod +x "$work/wine/"* "$work/bin/"*

PATH="$work/bin:$PATH" WINE_BIN="$work/wine" "$wine_run" --template "$work/template" prog.exe \
  2>/dev/null
status=$?
if [ "$status" -eq 0 ] || [ -s "$work/calls" ]; then
  echo "wine-run went on without a clone (status $status):"; cat "$work/calls" 2>/dev/null
  exit 1
fi
echo "refused with status $status, nothing run"
