#!/usr/bin/env bash
# The title bar of each window under a real window manager: which buttons the program asks for
# (_MOTIF_WM_HINTS), what the window manager then allows (_NET_WM_ALLOWED_ACTIONS), and what
# a click on each title-bar button does. Driven from outside; each title bar is photographed.
#
#   title_buttons_test.sh <Tessel> <libOrrin.so> [folder for logs and screenshots]
# Needs: xvfb openbox xdotool x11-utils imagemagick.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"
take_program_args "$@"
need_tools "xvfb openbox xdotool x11-utils imagemagick" Xvfb openbox xdotool xprop xwininfo import convert
use_plain_x_env

start_session 200 279
rm -f "$artifacts"/title-*.png

# --- the program and its windows



client_size() { xwininfo -id "$1" | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w "x" h }'; }
# extents <window>: left right top bottom of the frame the window manager put around it.
extents() {
  local e
  e=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
  echo "${e:-0 0 0 0}"
}
is_hidden() { net_state "$1" | grep -q _NET_WM_STATE_HIDDEN; }
size_is() { [ "$(client_size "$1")" = "$2" ]; }

# --- what the program asks for and what the window manager allows

# motif <window> <field>: functions (1) or decorations (2) of _MOTIF_WM_HINTS, as a number.
motif() {
  local hints
  hints=$(xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/^[^=]*= *//p' | tr -d ' ')
  [ -n "$hints" ] || return 1
  echo $(($(echo "$hints" | cut -d, -f$(($2 + 1)))))
}
# The Motif bits: functions MINIMIZE 8, MAXIMIZE 16; decorations MINIMIZE 32, MAXIMIZE 64.
asks() { local v; v=$(motif "$1" "$2") && [ $((v & $3)) -ne 0 ]; }
allowed() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null; }
allows() { allowed "$1" | grep -q "_NET_WM_ACTION_$2"; }

# title_point <window> <n>: the centre of the n-th button from the right of the title bar
# (1 the close box, 2 the maximise slot, 3 the minimise button in openbox's default NLIMC
# layout and theme), printed as x y on the screen.
title_point() {
  local r t
  read -r _ r t _ < <(extents "$1")
  local right=$(($(client_x "$1") + $(xwininfo -id "$1" | awk '/^  Width:/ { print $2 }') + r))
  echo $((right - 11 - 16 * ($2 - 1))) $(($(client_y "$1") - t / 2 - 1))
}
click_title() {
  # shellcheck disable=SC2046
  xdotool mousemove $(title_point "$1" "$2") click 1
}
# Each title bar, photographed with a margin round it.
shoot_title() {
  local l r t
  read -r l r t _ < <(extents "$2")
  local x=$(($(client_x "$2") - l)) y=$(($(client_y "$2") - t))
  local w=$(($(xwininfo -id "$2" | awk '/^  Width:/ { print $2 }') + l + r))
  import -window root -crop "$((w + 8))x$((t + 8))+$((x > 4 ? x - 4 : 0))+$((y > 4 ? y - 4 : 0))" \
    "$artifacts/title-$1.png" 2>/dev/null && echo "#   picture: $artifacts/title-$1.png"
}

# Without the hints a window manager offers everything.
has_hints() { motif "$1" 1 >/dev/null; }
asks_minimise() { asks "$1" 1 8 && asks "$1" 2 32; }
no_maximise() { has_hints "$1" && ! asks "$1" 1 16 && ! asks "$1" 2 64; }
no_minimise_nor_maximise() { no_maximise "$1" && ! asks "$1" 1 8 && ! asks "$1" 2 32; }
fixed() { ! allows "$1" MAXIMIZE && ! allows "$1" RESIZE; }
# unchanged <window> <size>: the size it had and not maximised.
unchanged() { size_is "$1" "$2" && ! net_state "$1" | grep -q MAXIMIZED; }
both_shown() { not is_hidden "$1" && not is_hidden "$2"; }

# ==== 1. the main window: a minimise button and a close box, nothing to maximise it

rm -f "$settings"
start_tessel
pid=$tessel_pid
if main_window "$pid"; then
  sleep 0.5
  echo "#   main window: $(xprop -id "$main" _MOTIF_WM_HINTS)"
  echo "#   main window: $(allowed "$main")"
  shoot_title main "$main"
  check "the main window asks for the minimise function and button" asks_minimise "$main"
  check "the main window asks for no maximise function nor button" no_maximise "$main"
  check "the window manager allows the main window to be minimised" allows "$main" MINIMIZE
  check "the window manager allows the main window no maximising and no resizing" fixed "$main"
  size=$(client_size "$main")
  click_title "$main" 2
  sleep 0.7
  check "a click on the maximise slot leaves the main window at $size (got $(client_size "$main"))" \
    unchanged "$main" "$size"
  # The slot next to it must be the minimise button, or the click above proved nothing.
  click_title "$main" 3
  check "a click on the minimise button minimises the main window" wait_for 5 is_hidden "$main"
  xdotool windowmap "$main" >/dev/null 2>&1 || true
  activate "$main"
  wait_for 5 not is_hidden "$main" || true

  # ==== 2. the settings dialog: a close box only

  open_settings
  if wait_for 10 has_window "$pid" '程序选项'; then
    dialog=$(window_of "$pid" '程序选项')
    sleep 0.5
    echo "#   dialog: $(xprop -id "$dialog" _MOTIF_WM_HINTS)"
    echo "#   dialog: $(allowed "$dialog")"
    shoot_title settings "$dialog"
    check "the dialog asks for no minimise and no maximise, function or button" \
      no_minimise_nor_maximise "$dialog"
    check "the window manager allows the dialog no maximising and no resizing" fixed "$dialog"
    size=$(client_size "$dialog")
    click_title "$dialog" 2
    sleep 0.7
    check "a click on the dialog's maximise slot leaves it at $size (got $(client_size "$dialog"))" \
      unchanged "$dialog" "$size"
    check "the dialog is still open" has_window "$pid" '程序选项'
    # openbox keeps a minimise button on every dialog; the dialog will not stay minimised,
    # nor take the main window down with it.
    click_title "$dialog" 3
    sleep 1
    wait_for 5 both_shown "$dialog" "$main" || true
    check "after a click on the dialog's minimise button, the dialog and the main window are shown" \
      both_shown "$dialog" "$main"
    check "and the dialog has the focus again" wait_for 3 is_active "$dialog"
  else
    not_ok "Alt, Right, Enter, Enter opens '程序选项'"
  fi
else
  not_ok "the main window 'Vantor' maps"
fi
stop_tessel "$pid"

report
