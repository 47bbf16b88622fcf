# The screenshot step of the example scripts, sourced by them.
#
#   screenshot WORK NAME    takes WORK/NAME.svg with headless Chromium into
#                           WORK/NAME.png (960 x 540), using WORK for its
#                           profile and log; shows the log and fails when
#                           Chromium fails.

screenshot() {
  local work=$1 name=$2
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/profile" \
    --screenshot="$work/$name.png" --window-size=960,540 "file://$work/$name.svg" > "$work/chromium.log" 2>&1 ||
    { cat "$work/chromium.log" >&2; return 1; }
}
