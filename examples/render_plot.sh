#!/usr/bin/env bash
# Renders the example plot of the README: runs fauxcrn on the example data in
# a temporary directory, draws three of its grid points with crnlist --plot
# and takes a screenshot of the SVG with headless Chromium.
#
#   examples/render_plot.sh [build-dir]     (default: build)
#
# Writes examples/sw_plot.png. Needs the programs fauxcrn and crnlist built,
# and chromium (Debian package chromium).

set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/screenshot.sh"
build=$(cd "${1:-$here/../build}" && pwd)
for program in fauxcrn crnlist; do
  [[ -x $build/$program ]] || { echo "$build/$program not found: build it first" >&2; exit 1; }
done
command -v chromium > /dev/null || { echo "chromium not found (Debian package chromium)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/render-plot.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here/sw_xy.txt" "$here/sw_recon.txt" "$work/"
(cd "$work" && "$build/fauxcrn" < "$here/answers.txt" > /dev/null)

# Exit status 0: every grid point listed, the three ids found.
"$build/crnlist" --plot "$work/sw_plot.svg" --series GP0001,GP0007,GP0012 "$work/!SW.CRN" > /dev/null

screenshot "$work" sw_plot
cp "$work/sw_plot.png" "$here/sw_plot.png"
echo "wrote $here/sw_plot.png"
