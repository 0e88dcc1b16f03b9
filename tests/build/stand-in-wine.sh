# Sourced by the tests of wine-run: a work folder, removed at exit, with an empty template prefix
# at $work/prefixes/template and a folder $work/wine for stand-ins of Wine's programs, of which
# the wineserver is one that does nothing.
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/wine" "$work/prefixes/template"
for f in system.reg user.reg userdef.reg; do : > "$work/prefixes/template/$f"; done
printf '#!/bin/sh\nexit 0\n' > "$work/wine/wineserver"
chmod +x "$work/wine/wineserver"
