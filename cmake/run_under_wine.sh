#!/bin/sh
# Runs a Windows program under Wine, quietly, in the Wine prefix WINEPREFIX
# (else ~/.wine), which is made on first use.
#
# The first program started in a prefix also starts Wine's server and its
# background services, and those would keep that program's standard output
# and error open long after it has ended (a test waiting for them would wait
# for minutes). So before the first program, the server is started to stay
# for a while and the services are started once with no output of any
# program, one runner at a time.
WINEDEBUG=${WINEDEBUG:--all}
export WINEDEBUG
wine=
for candidate in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$candidate" > /dev/null 2>&1; then
    wine=$candidate
    break
  fi
done
if [ -z "$wine" ]; then
  echo "run_under_wine.sh: Wine is not installed (Debian package wine64)" >&2
  exit 127
fi
server=$(dirname "$(command -v "$wine")")/wineserver
command -v "$server" > /dev/null 2>&1 || server=wineserver

if ! pgrep -u "$(id -u)" wineserver > /dev/null 2>&1; then
  (
    flock 9
    if ! pgrep -u "$(id -u)" wineserver > /dev/null 2>&1; then
      "$server" -p 300 < /dev/null > /dev/null 2>&1
      "$wine" cmd /c exit < /dev/null > /dev/null 2>&1
    fi
  ) 9> "${TMPDIR:-/tmp}/run_under_wine.$(id -u).lock"
fi
exec "$wine" "$@"
