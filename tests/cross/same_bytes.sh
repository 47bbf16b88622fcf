#!/usr/bin/env bash
# The programs of another build (Windows under Wine, 64-bit ARM under QEMU)
# against those of the native build, run as users run them: every output
# file, the console output and the exit status must be the same bytes.
#
#   tests/cross/same_bytes.sh <native-build-dir> <other-build-dir> <runner> [<program-suffix>]
#
# <runner> is the command that starts the other build's programs (such as
# "cmake/run_under_wine.sh" or "qemu-aarch64 -L /usr/aarch64-linux-gnu"),
# <program-suffix> their suffix (".exe" on Windows). Checked:
# - the example through the dialogue, with the answers piped in;
# - the same with every answer ending in CR LF, and a title line holding a
#   byte 0x1A (which a Windows text stream would take for the end);
# - runs as a double click starts them: the dialogue answered, then the
#   program waits for Return at its closing pause, or after a failure;
# - a generated dataset in batch mode, converted again over its own outputs;
# - crnlist's table, CSV and values of both chronologies.

set -euo pipefail

[[ $# -ge 3 ]] || { echo "usage: $0 <native-build-dir> <other-build-dir> <runner> [<program-suffix>]" >&2; exit 2; }
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
native=$(cd "$1" && pwd)
other=$(cd "$2" && pwd)
read -r -a runner <<< "$3"
# A runner given by a path relative to here is found from every directory.
[[ ${runner[0]} == */* && -e ${runner[0]} ]] && runner[0]=$(realpath "${runner[0]}")
suffix=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs fauxcrn of both builds in their own copies of directory $1, with
# standard input from file $2 and the arguments after; compares the files
# both leave, their console output and their exit statuses.
both_fauxcrn() {
  local name=$1 input=$2
  shift 2
  for side in native other; do
    mkdir -p "$work/$name/$side"
    cp -R "$work/$name/data/." "$work/$name/$side/"
  done
  local status_native=0 status_other=0
  (cd "$work/$name/native" && "$native/fauxcrn" "$@" < "$input" > ../native.out 2> ../native.err) || status_native=$?
  (cd "$work/$name/other" && "${runner[@]}" "$other/fauxcrn$suffix" "$@" < "$input" > ../other.out 2> ../other.err) ||
    status_other=$?
  [[ $status_native == "$status_other" ]] || fail "$name: exit status $status_other, natively $status_native"
  cmp -s "$work/$name/native.out" "$work/$name/other.out" || fail "$name: standard output differs"
  cmp -s "$work/$name/native.err" "$work/$name/other.err" || fail "$name: standard error differs"
  if ! diff -r -q "$work/$name/native" "$work/$name/other" > /dev/null; then
    fail "$name: output files differ"
    diff -r -q "$work/$name/native" "$work/$name/other" >&2 || true
  fi
  echo "$name: exit status $status_native, $(find "$work/$name/native" -type f | wc -l) files compared"
}

# Lists file $1 with crnlist of both builds and the options after it.
both_crnlist() {
  local file=$1
  shift
  local dir
  dir=$(dirname "$file")
  local status_native=0 status_other=0
  (cd "$dir" && "$native/crnlist" "$@" "$(basename "$file")" > "$work/list.native" 2>&1) || status_native=$?
  (cd "$dir" && "${runner[@]}" "$other/crnlist$suffix" "$@" "$(basename "$file")" > "$work/list.other" 2>&1) ||
    status_other=$?
  [[ $status_native == "$status_other" ]] || fail "crnlist $* $file: exit status $status_other, natively $status_native"
  cmp -s "$work/list.native" "$work/list.other" || fail "crnlist $* $file: the listing differs"
}

# The runner's first start may set itself up and say so (Wine makes its
# prefix): not in a compared run.
"${runner[@]}" "$other/crnlist$suffix" --version > /dev/null 2>&1 || true

# 1. The example through the dialogue.
mkdir -p "$work/example/data"
cp "$source_dir/examples/sw_xy.txt" "$source_dir/examples/sw_recon.txt" "$work/example/data/"
both_fauxcrn example "$source_dir/examples/answers.txt"

# 2. CR LF answers, and bytes 0x1A in an answer and in the title line.
mkdir -p "$work/crlf/data"
cp "$source_dir/examples/sw_xy.txt" "$work/crlf/data/"
{
  printf 'Reconstruction \032 with a byte 0x1A in its title\r\n'
  tail -n +2 "$source_dir/examples/sw_recon.txt" | sed 's/$/\r/'
} > "$work/crlf/data/sw_recon.txt"
# A reconstruction file name with bytes 0x1A is not found and asked for again.
sed -e 's/$/\r/' -e '3i\\x1a\x1a\r' "$source_dir/examples/answers.txt" > "$work/crlf_answers.txt"
both_fauxcrn crlf "$work/crlf_answers.txt"

# 3. A double click: the console window stays until Return is given. The
# program waits at its closing pause ("|=== Okay, you are finished! ===|"),
# with its files written, and after a failure at "Press RETURN to quit the
# program."; with Return it ends as the piped run did.
# double_click NAME DATA-DIR ANSWERS WAITING-TEXT STATUS
double_click() {
  local name=$1 data=$2 waiting=$4 expected=$5
  local -n answers=$3
  mkdir -p "$work/$name"
  cp -R "$data/." "$work/$name/"
  mkfifo "$work/$name.in"
  (cd "$work/$name" && exec "${runner[@]}" "$other/fauxcrn$suffix" < "$work/$name.in" > "$work/$name.out" 2>&1) &
  local pid=$!
  exec 3> "$work/$name.in"
  printf '%s\n' "${answers[@]}" >&3
  # Up to 300 s for the text: a net against a hang, far beyond what a run
  # of the example takes under the emulator on a slow, busy machine.
  for _ in $(seq 1 3000); do
    grep -qF "$waiting" "$work/$name.out" 2> /dev/null && break
    sleep 0.1
  done
  sleep 1
  if ! grep -qF "$waiting" "$work/$name.out"; then
    fail "$name: no \"$waiting\""
  elif ! kill -0 "$pid" 2> /dev/null; then
    fail "$name: the program ended before Return was given"
  fi
  printf '\n' >&3
  exec 3>&-
  local status=0
  wait "$pid" || status=$?
  [[ $status == "$expected" ]] || fail "$name: exit status $status after Return, not $expected"
  echo "$name: waited for Return, exit status $status"
}
mapfile -t example_answers < <(head -n 4 "$source_dir/examples/answers.txt")
double_click click "$work/example/data" example_answers "|=== Okay, you are finished! ===|" 0
cmp -s "$work/click/!SW.CRN" "$work/example/native/!SW.CRN" || fail "click: the chronology differs"
cmp -s "$work/click/SW_Recon_Headers.txt" "$work/example/native/SW_Recon_Headers.txt" ||
  fail "click: the header file differs"
cmp -s "$work/click.out" "$work/example/native.out" || fail "click: the console output differs"
# An empty reconstruction file: the failure report, then the wait.
mkdir -p "$work/empty_data"
cp "$source_dir/examples/sw_xy.txt" "$work/empty_data/"
: > "$work/empty_data/sw_recon.txt"
mapfile -t empty_answers < <(head -n 3 "$source_dir/examples/answers.txt")
double_click click_failed "$work/empty_data" empty_answers "Press RETURN to quit the program." 255

# 4. A generated dataset in batch mode, then again over its own outputs.
mkdir -p "$work/generated/data/out"
"$native/gen_recon" 1500 400 "$work/generated/data" --seed 7 --missing-fraction 0.02 > /dev/null
batch=(--coords xy.txt --order lat-lon --recon recon.txt --region G1 --out-dir out)
both_fauxcrn generated /dev/null "${batch[@]}"
rm -rf "$work/generated/data"
mv "$work/generated/native" "$work/generated/data"
rm -rf "$work/generated/other"
both_fauxcrn generated /dev/null "${batch[@]}"

# 5. crnlist on both chronologies.
for chronology in "$work/example/native/!SW.CRN" "$work/generated/native/out/!G1.CRN"; do
  both_crnlist "$chronology"
  both_crnlist "$chronology" --quiet --csv
  both_crnlist "$chronology" --quiet --values -
done
echo "crnlist: table, CSV and values compared"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "same bytes: every check passed"
