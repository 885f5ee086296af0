#!/usr/bin/env bash
# Typing far faster than the keys flash: xdotool types "1+" many times with no delay into the
# window, then Enter. Every character must take effect, in order: the copy shortcuts typed
# after the burst give the whole expression and its sum. The program runs with a small stack,
# so keys flashing inside one another would end it long before the burst is through.
#   typing_burst_test.sh <Tessel> <libOrrin.so> [folder for logs and screenshots]
# Needs: xvfb openbox xdotool xclip x11-utils; imagemagick for a screenshot on failure.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"
take_program_args "$@"
ones=${TYPING_BURST_ONES:-1200}     # "1+" typed this many times, then "1"
stack_kib=${TYPING_BURST_STACK_KIB:-1024}
need_tools "xvfb openbox xdotool xclip x11-utils" Xvfb openbox xdotool xclip xprop
use_plain_x_env

mkdir -p "$artifacts"
rm -f "$artifacts"/burst-failure.png
make_scratch
log=$artifacts/burst-tessel.log
: >"$log"

start_xvfb 200 279 "$artifacts/burst-xvfb.log"
start_openbox "$artifacts/burst-openbox.log"

# One picture, overwritten by each failure.
on_failure() {
  command -v import >/dev/null && import -window root "$artifacts/burst-failure.png" 2>/dev/null &&
    echo "#   screenshot: $artifacts/burst-failure.png"
  return 0
}

(cd "$app" && ulimit -s "$stack_kib" && exec ./Tessel) >>"$log" 2>&1 &
tessel_pid=$!
started+=("$tessel_pid")
if ! wait_for 10 has_window "$tessel_pid" Vantor; then
  not_ok "the main window maps"
  exit 1
fi
main=$(window_of "$tessel_pid" Vantor)
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true

expression=$(printf '1+%.0s' $(seq "$ones"))1
expected=$((ones + 1))
echo "# typing ${#expression} characters at once, stack ${stack_kib} KiB"
xdotool type --delay 0 "$expression"
xdotool key Return

changed_or_gone() { ! running "$tessel_pid" || clipboard_changed; }
# copy <keys> <seconds>: the copy shortcut, typed after the burst, and what it placed.
copy() {
  clip_reset || { echo "<clipboard unusable>"; return; }
  xdotool key "$1"
  if wait_for "$2" changed_or_gone && clipboard_changed; then clipboard; else echo "<nothing copied>"; fi
}

# Each key flashes 50 ms, one after another: the shortcut is handled after all of them.
budget=$(((${#expression} * 50) / 1000 + 60))
got=$(copy ctrl+c "$budget")
check "Ctrl+C after the burst copies all ${#expression} characters typed" [ "$got" = "$expression" ]
got=$(copy ctrl+x 10)
check "Ctrl+X copies the sum $expected (got \"$got\")" [ "$got" = "$expected" ]
check "the program is still running" running "$tessel_pid"

[ "$failed" -eq 0 ] || { echo "# $failed failed; program log: $log"; exit 1; }
echo "# all passed"
