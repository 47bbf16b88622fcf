#!/usr/bin/env bash
# Makes the plots of the README's "A plot": a synthetic reconstruction of 200
# grid points by 400 years, turned into a chronology by fauxcrn in batch mode,
# drawn by crnlist --plot as a heat map of all 200 series and as a line chart
# of three of them under their 30-year smoothing splines; headless Chromium
# takes a screenshot of each.
#
#   examples/make_plots.sh [build-dir]     (default: build)
#
# Writes examples/heat_map_200.png and examples/smoothed_3.png. Needs the
# programs gen_recon, fauxcrn and crnlist built, and chromium (Debian
# package chromium).

set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/screenshot.sh"
build=$(cd "${1:-$here/../build}" && pwd)
for program in gen_recon fauxcrn crnlist; do
  [[ -x $build/$program ]] || { echo "$build/$program not found: build it first" >&2; exit 1; }
done
command -v chromium > /dev/null || { echo "chromium not found (Debian package chromium)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/make-plots.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/gen_recon" 200 400 "$work" --seed 7 --first-year 1600 --missing-fraction 0.25 --lat0 30 --lon0 -120 \
  --step 1 --columns 20 > /dev/null
(cd "$work" && "$build/fauxcrn" --coords xy.txt --order lat-lon --recon recon.txt --region SW --quiet)

# Exit status 0: every grid point listed, the three ids found.
"$build/crnlist" --plot "$work/heat_map_200.svg" --title "200 grid points of a synthetic reconstruction" \
  "$work/!SW.CRN" > /dev/null
"$build/crnlist" --plot "$work/smoothed_3.svg" --series GP0001,GP0077,GP0150 --smooth 30 \
  --title "Three grid points and their 30-year splines" "$work/!SW.CRN" > /dev/null

for picture in heat_map_200 smoothed_3; do
  screenshot "$work" "$picture"
  cp "$work/$picture.png" "$here/$picture.png"
  echo "wrote $here/$picture.png"
done
