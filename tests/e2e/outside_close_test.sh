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

# answers: the program has handled everything sent to it so far: a digit typed now, then the
# copy shortcut, reach the clipboard.
answers() {
  clip_reset || return 1
  xdotool key --window "$main" 7 ctrl+c
  wait_for 5 clipboard_changed && clipboard_is 7
}
start() {
  start_tessel
  main_window "$tessel_pid" || return 1
  # Activation restacks the window on top; the program must not take that for an ending.
  answers && running "$tessel_pid"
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
    wait_for 5 has_window "$tessel_pid" 程序选项 || not_ok "$what: the settings dialog opens"
  fi
  if [ -n "$text" ]; then
    xdotool type --delay 0 "$text"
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
  # Events are handled in order: once a later key has been, so has the notice.
  answers || true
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
