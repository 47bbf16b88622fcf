#!/usr/bin/env bash
# Installs the build into a scratch prefix and renders each installed manual
# page as man shows it: no warning from man or groff (all groff warnings on),
# and the sections a reader looks for, with the project's version.
# Usage: check_man_pages.sh CMAKE BUILD_DIR VERSION
set -euo pipefail
cmake=$1 build=$2 version=$3

for tool in man groff; do
  command -v "$tool" > /dev/null || { echo "$tool not found: manual pages not checked"; exit 77; }
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" > /dev/null

failed=0
for page in fauxcrn crnlist; do
  file=$prefix/share/man/man1/$page.1
  if [[ ! -f $file ]]; then
    echo "$page: not installed as $file"
    failed=1
    continue
  fi
  groff_warnings=$(groff -ww -man -Tutf8 -z "$file" 2>&1)
  text=$(MANWIDTH=80 man --warnings=w -l "$file" 2> "$prefix/man.err" | col -b)
  if [[ -n $groff_warnings || -s $prefix/man.err ]]; then
    echo "$page: warnings:"
    echo "$groff_warnings"
    cat "$prefix/man.err"
    failed=1
  fi
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT "EXIT STATUS" "SEE ALSO"; do
    grep -q "^$heading\$" <<< "$text" || { echo "$page: no section $heading"; failed=1; }
  done
  grep -q "^fauxcrn $version " <<< "$(tail -n 1 <<< "$text" | tr -s ' \t' ' ')" ||
    { echo "$page: the last line does not show version $version"; failed=1; }
  # Every line fits the 80 columns it was rendered for.
  if awk 'length($0) > 80 { bad = 1 } END { exit !bad }' <<< "$text"; then
    echo "$page: lines wider than 80 columns"
    failed=1
  fi
done
[[ $failed -eq 0 ]] && echo "manual pages render without warnings"
exit $failed
