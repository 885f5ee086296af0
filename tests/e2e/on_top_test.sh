#!/usr/bin/env bash
# Always on top is the main window's claim at every activation, not a state set once: another
# client takes _NET_WM_STATE_ABOVE away, and the next activation of the window, the close of
# the settings dialog or the close of the about window puts it back.
#   on_top_test.sh <Tessel> <libOrrin.so> [folder for logs and screenshots]
# Needs: xvfb openbox xdotool x11-utils wmctrl.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"
take_program_args "$@"
need_tools "xvfb openbox xdotool x11-utils wmctrl" Xvfb openbox xdotool xprop xwininfo xmessage wmctrl
use_plain_x_env

start_session 200 279

# take_above <window>: another client removes the state, as wmctrl -b remove,above does.
take_above() {
  wmctrl -i -r "$1" -b remove,above
  wait_for 5 not is_above "$1"
}

rm -f "$settings"
start_tessel
pid=$tessel_pid
if main_window "$pid"; then
  check "the main window starts above (_NET_WM_STATE_ABOVE)" wait_for 5 is_above "$main"

  # ==== 1. another window activated, then the main window again

  # An Xt program names no process on its window: it is found by its title.
  xmessage -title tessel-other -geometry +0+0 other >/dev/null 2>&1 &
  started+=("$!")
  other_window() { xdotool search --all --onlyvisible --name '^tessel-other$' 2>/dev/null | head -n 1 | grep .; }
  if wait_for 10 other_window; then
    other=$(other_window)
    if take_above "$main"; then
      activate "$other"
      activate "$main"
      check "activating the main window after another client removed its state puts it above again" \
        wait_for 5 is_above "$main"
    else
      not_ok "wmctrl -b remove,above takes the state away"
    fi
  else
    not_ok "a second window (xmessage) maps"
  fi

  # ==== 2. the settings dialog closed by Cancel

  activate "$main"
  if take_above "$main"; then
    open_settings
    if wait_for 10 has_window "$pid" '程序选项'; then
      dialog=$(window_of "$pid" '程序选项')
      activate "$dialog"
      # Option1 has the focus; Tab to the check box, the OK and Cancel buttons.
      xdotool key Tab Tab Tab; sleep 0.2
      xdotool key Return
      check "Cancel closes the dialog" wait_for 5 not has_window "$pid" '程序选项'
      check "closing the settings dialog puts the main window above again" wait_for 5 is_above "$main"
    else
      not_ok "Alt, Right, Enter, Enter opens '程序选项'"
    fi
  else
    not_ok "wmctrl -b remove,above takes the state away"
  fi

  # ==== 3. the about window closed by a key

  activate "$main"
  if take_above "$main"; then
    open_about
    if wait_for 10 has_about "$pid"; then
      xdotool key space
      check "Space closes the about window" wait_for 5 not has_about "$pid"
      check "closing the about window puts the main window above again" wait_for 5 is_above "$main"
    else
      not_ok "Alt, Right, Right, Enter, Down, Enter opens the about window"
    fi
  else
    not_ok "wmctrl -b remove,above takes the state away"
  fi
  check "the program runs on" running "$pid"
else
  not_ok "the main window 'Vantor' maps"
fi
stop_tessel "$pid"

report
