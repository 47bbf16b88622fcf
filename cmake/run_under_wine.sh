#!/bin/sh
# Runs a Windows program under Wine, quietly, in the Wine prefix WINEPREFIX
# (else ~/.wine), which is made on first use.
#
# The first program started by a Wine server also starts Wine's background
# services, and those would keep that program's standard output and error
# open long after it has ended (a test waiting for them would wait for
# minutes); a server that ends with its last program starts them again for
# the next. So, one runner at a time, a server is started that stays for five
# minutes after its last program, and the services (and on first use the
# prefix) are made by a program without output, before the program itself.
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
prefix=${WINEPREFIX:-$HOME/.wine}

(
  flock 9
  # The server needs the prefix's folder; the first program fills it.
  mkdir -p "$prefix"
  # Fails at once where a server of the prefix runs already. (The server and
  # the services stay: they must not hold the lock.)
  if "$server" -p300 < /dev/null > /dev/null 2>&1 9>&-; then
    "$wine" cmd /c exit < /dev/null > /dev/null 2>&1 9>&-
  fi
) 9> "${TMPDIR:-/tmp}/run_under_wine.$(id -u).lock"
exec "$wine" "$@"
