#!/usr/bin/env bash
# Fails when a built DLL imports anything but Windows system DLLs and the suite's own DLLs
# (a mingw runtime DLL such as libstdc++-6.dll or libwinpthread-1.dll, say).
#   check-imports.sh <objdump> <dll-folder>...
set -u
objdump=$1; shift
allowed='^(kernel32|advapi32|user32|shell32|shlwapi|ole32|bcrypt|ntdll|msvcrt|ws2_32|crypt32|userenv|api-ms-win-crt-[a-z0-9-]+|hivora|journix|confora|vaultrec)\.dll$'
status=0; checked=0
for dir in "$@"; do
  for dll in "$dir"/*.dll; do
    [ -f "$dll" ] || continue
    checked=$((checked + 1))
    # Every DLL imports at least kernel32: no import at all means the dump could not be read.
    if ! dump=$("$objdump" -p "$dll") || ! grep -q 'DLL Name:' <<<"$dump"; then
      echo "$(basename "$dll"): no imports read by $objdump"; status=1; continue
    fi
    while read -r name; do
      if ! printf '%s\n' "$name" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then
        echo "$(basename "$dll") imports $name"; status=1
      fi
    done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
  done
done
[ "$checked" -gt 0 ] || { echo "no DLL found in $*"; exit 1; }
echo "$checked DLLs checked"
exit $status
