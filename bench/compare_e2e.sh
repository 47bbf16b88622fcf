#!/usr/bin/env bash
# Paired end-to-end comparison of fauxcrn with another program that does the
# same conversion work (a yardstick, or an earlier build of fauxcrn).
#
#   bench/compare_e2e.sh <build-dir> <other-program> <ngrid> <nyears> <work-dir>
#
# The dataset is generated into the work directory as by run_e2e.sh (and
# reused). The other program is started as
#   <other-program> <ngrid> recon.txt <out-file>
# unless it is a fauxcrn program (its name begins with "fauxcrn"), which is
# then run through the dialogue like fauxcrn itself.
#
# After one warm-up pair that is not counted, the two programs run in turn,
# fauxcrn first, RUNS times each (default 5): pairing keeps the ratio
# meaningful when the speed of a shared machine drifts. Wall time is the shell's
# clock around each run; peak memory is the maximum resident set size that
# /usr/bin/time reports. Printed: every pair, then the ratio fauxcrn / other of
# the pairs as min, median and max, the median wall times and the largest peak
# memory of each program. MB are 2^20 bytes.
#
# Environment: SEED (default 1) for gen_recon, RUNS (default 5), OVERWRITE
# (default 0): with 1 the output files of a run are left in place, so that
# every run replaces the files of the one before, as when a user converts
# again; with 0 they are removed before each run, in the timed part.

set -euo pipefail

usage() {
  echo "usage: $0 <build-dir> <other-program> <ngrid> <nyears> <work-dir>" >&2
  exit 2
}

[[ $# -eq 5 ]] || usage
build_dir=$(cd "$1" && pwd)
other=$(realpath "$2")
ngrid=$3
nyears=$4
seed=${SEED:-1}
runs=${RUNS:-5}
overwrite=${OVERWRITE:-0}
[[ $ngrid =~ ^[0-9]+$ && $nyears =~ ^[0-9]+$ && $seed =~ ^[0-9]+$ && $runs =~ ^[1-9][0-9]*$ &&
   $overwrite =~ ^[01]$ ]] || usage

gen="$build_dir/gen_recon"
prog="$build_dir/fauxcrn"
for p in "$gen" "$prog" "$other"; do
  [[ -x $p ]] || { echo "$p not found or not executable" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time not found (Debian package: time)" >&2; exit 1; }

source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$source_dir/bench/dataset.sh"
work_dir=$(outside_source_tree "$source_dir" "$5")
mkdir -p "$work_dir"
prepare_dataset "$gen" "$ngrid" "$nyears" "$seed" "$work_dir"
cd "$work_dir"

# Runs one program once; prints "<wall seconds> <peak kB>".
run_fauxcrn() {
  ((overwrite)) || rm -f BM_Recon_Headers.txt '!BM.CRN'
  printf 'xy.txt\n1\nrecon.txt\nBM\n\n' | /usr/bin/time -f %M -o peak.txt "$1" > /dev/null
}
run_other() {
  ((overwrite)) || rm -f other.out
  /usr/bin/time -f %M -o peak.txt "$other" "$ngrid" recon.txt other.out > /dev/null 2> other.err
}
timed() {
  local start=$EPOCHREALTIME
  "$@" || { echo "$* failed" >&2; exit 1; }
  local end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') $(tail -n 1 peak.txt)"
}
run_b() {
  case $(basename "$other") in
    fauxcrn*) run_fauxcrn "$other" ;;
    *) run_other ;;
  esac
}

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((i = 0; i <= runs; i++)); do
  a=$(timed run_fauxcrn "$prog")
  b=$(timed run_b)
  if ((i == 0)); then continue; fi  # the warm-up pair
  echo "$a $b" >> "$results"
  echo "pair $i: fauxcrn ${a%% *} s, other ${b%% *} s"
done

sort_median() {  # the median of the numbers on standard input
  sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratios=$(awk '{ printf "%.4f\n", $1 / $3 }' "$results")
echo "grid points x years:  $ngrid x $nyears ($(awk '{ printf "%.1f", $1 / 1048576 }' <<< "$(stat -c %s recon.txt)") MB of input)"
echo "ratio fauxcrn/other:  median $(sort_median <<< "$ratios")  (min $(sort -g <<< "$ratios" | head -n 1), max $(sort -g <<< "$ratios" | tail -n 1))"
echo "median seconds:       fauxcrn $(cut -d' ' -f1 "$results" | sort_median), other $(cut -d' ' -f3 "$results" | sort_median)"
echo "peak memory MB:       fauxcrn $(awk '$2 > m { m = $2 } END { printf "%.1f", m / 1024 }' "$results"), other $(awk '$4 > m { m = $4 } END { printf "%.1f", m / 1024 }' "$results")"
echo "values:               $((ngrid * nyears)); 2.5 bytes per value + 32 MB = $(awk -v n=$((ngrid * nyears)) 'BEGIN { printf "%.1f", (2.5 * n) / 1048576 + 32 }') MB"
