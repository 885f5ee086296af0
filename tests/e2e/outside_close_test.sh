#!/usr/bin/env bash
# The main window ended from outside: another client destroys it (xdotool windowclose), or the
# X server drops the program's connection (xkill). Nothing could show the window again, so the
# program must end by itself, also with a modal window of its own open over it.
#   outside_close_test.sh <Tessel> <libOrrin.so> [folder for logs]
# Needs: xvfb openbox xdotool x11-utils (xkill, xprop), python3 and libX11.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"
take_program_args "$@"
need_tools "xvfb openbox xdotool x11-utils" Xvfb openbox xdotool xprop xkill python3
use_plain_x_env

mkdir -p "$artifacts"
make_scratch
log=$artifacts/outside-close-tessel.log
: >"$log"

start_xvfb 280 359 "$artifacts/outside-close-xvfb.log"
start_openbox "$artifacts/outside-close-openbox.log"

# A failure here is the program outliving its window: the program log tells why, a picture
# would not.
on_failure() { return 0; }

start() {
  start_tessel
  main_window "$tessel_pid" || return 1
  # Activation restacks the window on top; the program must not take that for an ending.
  sleep 1
  running "$tessel_pid"
}
# case <what> <command on the window> [keys pressed first] [text typed first, not waited out]
case_() {
  local what=$1 how=$2 keys=${3:-} text=${4:-} seconds=10
  if ! start; then
    not_ok "$what: the program starts and its window maps"
    return
  fi
  if [ -n "$keys" ]; then
    xdotool key --window "$main" $keys
    sleep 1
  fi
  if [ -n "$text" ]; then
    xdotool type --delay 0 "$text"
    sleep 1
    seconds=3  # an idle window ends in a fraction of a second
  fi
  case $how in
    windowclose) xdotool windowclose "$main" ;;
    xkill) xkill -id "$main" >/dev/null ;;
  esac
  check "$what: the program ends within $seconds s" wait_for "$seconds" not_running "$tessel_pid"
  stop_tessel "$tessel_pid"
}

case_ "main window destroyed by another client" windowclose
case_ "main window destroyed while the settings dialog is open" windowclose "alt Right Down Return"
case_ "connection dropped by xkill" xkill
# A notice any client can send is no destruction: the window stays, and so does the program.
if start; then
  python3 "$(dirname "$0")/send_destroy_notify.py" "$main" >/dev/null
  sleep 2
  check "a DestroyNotify sent by another client leaves the program running" running "$tessel_pid"
  stop_tessel "$tessel_pid"
else
  not_ok "the program starts for the sent notice"
fi
# Each key flashes 50 ms: the keys still waiting would keep a windowless program busy for a
# minute, well past the wait below.
case_ "main window destroyed in the middle of a burst of 1200 keys" windowclose "" \
  "$(printf '1+%.0s' $(seq 600))"

[ "$failed" -eq 0 ] || { echo "# $failed failed; program log: $log"; exit 1; }
echo "# all passed"
