#!/usr/bin/env bash
# End-to-end timing of fauxcrn on a synthetic reconstruction.
#
#   bench/run_e2e.sh <build-dir> <ngrid> <nyears> [work-dir]
#
# Generates xy.txt and recon.txt with <build-dir>/gen_recon into the work
# directory (reused as it is when it already holds a dataset of the same size
# and seed), then runs the whole conversion there, answering the dialogue
# from a pipe, under /usr/bin/time -v, and prints:
#   input MB      size of recon.txt
#   seconds       wall-clock time of the run
#   MB/s          input MB / seconds
#   peak RSS MB   maximum resident set size of the run
#   target MB     2.5 bytes * ngrid * nyears + 32 MB (the bound for PDSI-like
#                 values of three decimals, which gen_recon writes)
# MB here are 2^20 bytes throughout.
#
# Without a work dir a fresh temporary directory is used and removed at the
# end. A work dir inside the source tree is refused, so that the large
# dataset and the output files never end up in the repository.
#
# Environment: SEED (default 1) is handed to gen_recon.

set -euo pipefail

usage() {
  echo "usage: $0 <build-dir> <ngrid> <nyears> [work-dir]" >&2
  exit 2
}

[[ $# -ge 3 && $# -le 4 ]] || usage
build_dir=$(cd "$1" && pwd)
ngrid=$2
nyears=$3
seed=${SEED:-1}
[[ $ngrid =~ ^[0-9]+$ && $nyears =~ ^[0-9]+$ && $seed =~ ^[0-9]+$ ]] || usage

gen="$build_dir/gen_recon"
prog="$build_dir/fauxcrn"
[[ -x $gen ]] || { echo "$gen not found: build the gen_recon target first" >&2; exit 1; }
[[ -x $prog ]] || { echo "$prog not found: build the fauxcrn target first" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time not found (Debian package: time)" >&2; exit 1; }

source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$source_dir/bench/dataset.sh"
if [[ $# -eq 4 ]]; then
  work_dir=$(outside_source_tree "$source_dir" "$4")
  mkdir -p "$work_dir"
else
  work_dir=$(mktemp -d "${TMPDIR:-/tmp}/fauxcrn-e2e.XXXXXX")
  trap 'rm -rf "$work_dir"' EXIT
fi

prepare_dataset "$gen" "$ngrid" "$nyears" "$seed" "$work_dir"

input_bytes=$(stat -c %s "$work_dir/recon.txt")

# The outputs of an earlier run go first: replacing a file of hundreds of
# megabytes that is still being written back to disk would be timed too.
rm -f "$work_dir/BM_Recon_Headers.txt" "$work_dir/!BM.CRN"

status=0
(
  cd "$work_dir"
  printf 'xy.txt\n1\nrecon.txt\nBM\n\n' |
    /usr/bin/time -v -o time.txt "$prog" > console.txt 2> stderr.txt
) || status=$?

if [[ $status -ne 0 ]]; then
  echo "fauxcrn ended with status $status; last console lines:" >&2
  tail -n 5 "$work_dir/console.txt" >&2 || true
  cat "$work_dir/stderr.txt" >&2 || true
  exit 1
fi

# "Elapsed (wall clock) time (h:mm:ss or m:ss): 1:02.34" and
# "Maximum resident set size (kbytes): 123456".
seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {
  n = split($NF, p, ":"); s = 0
  for (i = 1; i <= n; i++) s = s * 60 + p[i]
  printf "%.2f", s }' "$work_dir/time.txt")
rss_kb=$(awk -F': ' '/Maximum resident set size/ { print $NF }' "$work_dir/time.txt")

awk -v bytes="$input_bytes" -v s="$seconds" -v kb="$rss_kb" -v g="$ngrid" -v y="$nyears" 'BEGIN {
  mb = bytes / 1048576
  target = (2.5 * g * y) / 1048576 + 32
  peak = kb / 1024
  printf "grid points:  %d\n", g
  printf "years:        %d\n", y
  printf "input MB:     %.1f\n", mb
  printf "seconds:      %.2f\n", s
  printf "MB/s:         %.1f\n", (s > 0 ? mb / s : 0)
  printf "peak RSS MB:  %.1f\n", peak
  printf "target MB:    %.1f (%s)\n", target, (peak <= target ? "within" : "OVER")
}'
