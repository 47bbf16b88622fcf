#!/usr/bin/env bash
# Paired comparison of crnlist with a plain line reader of the same file
# (build/line_reader, which reads it with std::getline and counts its lines):
# what crnlist's reading, checking and writing cost on top of the reading
# itself.
#
#   bench/compare_crnlist.sh <build-dir> <series-file> <work-dir>
#
# The series file is a chronology, for example the '!BM.CRN' that
# bench/run_e2e.sh leaves in its work dir (15000 grid points by 5000 years:
# about 595 MB). Two uses of crnlist are timed, each against the line reader:
#   table    crnlist FILE > /dev/null
#   values   crnlist --values WORK-DIR/values.csv FILE > /dev/null
# The values export of a full-capacity chronology is a few gigabytes (each
# row begins with the series file's name as given): a work dir in a memory
# file system (/dev/shm) keeps the disk out of the measurement. The values
# file of the run before is removed before each run, outside the timing.
#
# After one warm-up pair that is not counted, crnlist and the line reader run
# in turn, RUNS times each (default 5): pairing keeps the ratio meaningful
# when the speed of a shared machine drifts. Wall time is the shell's clock
# around each run; peak memory is the maximum resident set size that
# /usr/bin/time reports. Printed for each use: every pair, the ratio
# crnlist / line reader of the pairs as median, lowest and highest, each
# program's MB/s of input at its median time, and crnlist's largest peak
# memory. MB are 10^6 bytes, MiB 2^20 bytes.

set -euo pipefail

usage() {
  echo "usage: $0 <build-dir> <series-file> <work-dir>" >&2
  exit 2
}

[[ $# -eq 3 ]] || usage
build_dir=$(cd "$1" && pwd)
series_file=$2
runs=${RUNS:-5}
[[ $runs =~ ^[1-9][0-9]*$ ]] || usage

crnlist="$build_dir/crnlist"
reader="$build_dir/line_reader"
for p in "$crnlist" "$reader"; do
  [[ -x $p ]] || { echo "$p not found or not executable" >&2; exit 1; }
done
[[ -f $series_file ]] || { echo "$series_file not found" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time not found (Debian package: time)" >&2; exit 1; }

source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$source_dir/bench/dataset.sh"
work_dir=$(outside_source_tree "$source_dir" "$3")
mkdir -p "$work_dir"
values="$work_dir/values.csv"
peak="$work_dir/peak.txt"
input_bytes=$(stat -L -c %s "$series_file")

run_table() { /usr/bin/time -f %M -o "$peak" "$crnlist" "$series_file" > /dev/null; }
run_values() { /usr/bin/time -f %M -o "$peak" "$crnlist" --values "$values" "$series_file" > /dev/null; }
run_reader() { /usr/bin/time -f %M -o "$peak" "$reader" "$series_file" > /dev/null; }

# Runs a command once; prints "<wall seconds> <peak kB>".
timed() {
  rm -f "$values"
  local start=$EPOCHREALTIME
  "$@" || { echo "$* failed" >&2; exit 1; }
  local end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') $(tail -n 1 "$peak")"
}

sort_median() {  # the median of the numbers on standard input
  sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

results=$(mktemp)
trap 'rm -f "$results" "$values" "$peak"' EXIT

echo "series file:  $series_file ($(awk -v b="$input_bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB)"
for use in table values; do
  : > "$results"
  for ((i = 0; i <= runs; i++)); do
    a=$(timed "run_$use")
    b=$(timed run_reader)
    if ((i == 0)); then continue; fi  # the warm-up pair
    echo "$a $b" >> "$results"
    echo "$use pair $i: crnlist ${a%% *} s, line reader ${b%% *} s"
  done
  ratios=$(awk '{ printf "%.4f\n", $1 / $3 }' "$results")
  a_median=$(cut -d' ' -f1 "$results" | sort_median)
  b_median=$(cut -d' ' -f3 "$results" | sort_median)
  echo "$use: ratio crnlist/line reader: median $(sort_median <<< "$ratios")" \
       "(min $(sort -g <<< "$ratios" | head -n 1), max $(sort -g <<< "$ratios" | tail -n 1))"
  echo "$use: MB/s of input:           crnlist $(awk -v b="$input_bytes" -v s="$a_median" 'BEGIN { printf "%.0f", b / 1e6 / s }')" \
       "(median $a_median s), line reader $(awk -v b="$input_bytes" -v s="$b_median" 'BEGIN { printf "%.0f", b / 1e6 / s }')" \
       "(median $b_median s)"
  echo "$use: crnlist peak memory:     $(awk '$2 > m { m = $2 } END { printf "%.1f", m / 1024 }' "$results") MiB"
done
