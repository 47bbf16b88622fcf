#!/bin/sh
# Runs a Windows program under Wine, quietly, in a Wine prefix of its own
# (WINEPREFIX, else ~/.wine) that is made on first use.
WINEDEBUG=${WINEDEBUG:--all}
export WINEDEBUG
for wine in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$wine" >/dev/null 2>&1; then
    exec "$wine" "$@"
  fi
done
echo "run_under_wine.sh: Wine is not installed (Debian package wine64)" >&2
exit 127
