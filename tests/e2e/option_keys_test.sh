#!/usr/bin/env bash
# The settings dialog's two window-mode options chosen by the arrow keys alone: the option the
# focus moves to is the one OK stores and puts in force.
#   option_keys_test.sh <Tessel> <libOrrin.so> [folder for logs and screenshots]
# Needs: xvfb openbox xdotool x11-utils.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"
take_program_args "$@"
need_tools "xvfb openbox xdotool x11-utils" Xvfb openbox xdotool xprop xwininfo
use_plain_x_env

start_session 200 279


# choose <arrows> <mode stored> <outer height>: opens the dialog, which opens on Option1, types
# the arrows, Tab to the check box, Tab to OK (the slider is disabled), Enter.
choose() {
  activate "$main"
  open_settings
  if ! wait_for 10 has_window "$pid" '程序选项'; then
    not_ok "Alt, Right, Enter, Enter opens '程序选项'"
    return
  fi
  activate "$(window_of "$pid" '程序选项')"
  # shellcheck disable=SC2086
  xdotool key --delay 100 $1; sleep 0.2
  xdotool key Tab; sleep 0.1
  xdotool key Tab; sleep 0.1
  xdotool key Return
  check "$1, Tab, Tab, Enter closes the dialog by OK" wait_for 5 not has_window "$pid" '程序选项'
  wait_for 5 settings_hold "state_smallfrm=$2" || true
  sed 's/^/#   settings.ini: /' "$settings" 2>/dev/null || true
  check "$1 chose the option: OK stored state_smallfrm=$2" settings_hold "state_smallfrm=$2"
  wait_for 5 outer_height_is "$main" "$3" || true
  check "and put it in force: the outer height is $3 px (got $(outer_height "$main"))" \
    outer_height_is "$main" "$3"
}

rm -f "$settings"
start_tessel
pid=$tessel_pid
if main_window "$pid"; then
  # Nothing stored: neither option is selected when the dialog opens.
  choose Down 1 133
  # Compact stored: Option2 is selected, and the focus opens on Option1 all the same.
  choose 'Down Up' 0 349
  # Up from the first option goes round to the last.
  choose Up 1 133
  choose 'Right Left' 0 349
  check "the program runs on" running "$pid"
else
  not_ok "the main window 'Vantor' maps"
fi
stop_tessel "$pid"

report
