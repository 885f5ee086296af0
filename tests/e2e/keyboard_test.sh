#!/usr/bin/env bash
# The keyboard where the menus and the about window meet it, driven from outside under a private
# X server: keys typed while the menu bar has the keyboard or a menu is open are the menus' own,
# typing works at once after Escape leaves them, the first Alt after a dialog or the about window
# opens the menu bar, only keys that type a character close the about window, and a held key
# stops when it is released.
#   keyboard_test.sh <Tessel> <libOrrin.so> [folder for logs and screenshots]
# Needs: xvfb openbox xdotool xclip x11-utils; imagemagick for screenshots on failure.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"
take_program_args "$@"
need_tools "xvfb openbox xdotool xclip x11-utils" Xvfb openbox xdotool xclip xprop xwininfo
use_plain_x_env

mkdir -p "$artifacts"
rm -f "$artifacts"/failure-*.png "$artifacts"/diagnostics.txt
make_scratch
log=$artifacts/keyboard-tessel.log
: >"$log"

start_xvfb 280 359 "$artifacts/keyboard-xvfb.log"
start_openbox "$artifacts/keyboard-openbox.log"
echo "# display $DISPLAY, scratch $scratch"

# keys <key...>: one at a time, each given time to take effect (a digit flashes 50 ms).
keys() {
  local k
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.25
  done
}
expression_is() { [ "$(copy ctrl+c)" = "$1" ]; }
windows_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l; }
about_open() { [ "$(windows_of "$pid")" -ge 2 ]; }
back_to_main() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  wait_for 3 is_active "$main" || true
}

start_tessel
pid=$tessel_pid
if ! main_window "$pid"; then
  not_ok "the main window 'Vantor' maps"
  exit 1
fi

# ==== keys while the menu bar has the keyboard or a menu is open

keys 1 2 alt 7 Escape
got=$(copy ctrl+c)
check "12, Alt, 7, Escape: the 7 and the Escape stay with the menu bar; the expression is \"12\" (got \"$got\")" \
  [ "$got" = 12 ]
keys 3
got=$(copy ctrl+c)
check "typing works at once after Escape left the menu bar: 3 gives \"123\" (got \"$got\")" [ "$got" = 123 ]
keys alt Down 4 Escape Escape
got=$(copy ctrl+c)
check "Alt, Down, 4, Escape, Escape: keys in the open menu reach no key; \"123\" stays (got \"$got\")" \
  [ "$got" = 123 ]
keys 4
got=$(copy ctrl+c)
check "after Escape, Escape from the open menu, 4 gives \"1234\" (got \"$got\")" [ "$got" = 1234 ]
# In the open Edit menu Enter chooses its first item, 复制表达式, and evaluates nothing.
clip_reset || true
keys alt Down Return
got=$(clipboard)
check "Alt, Down, Enter copies the expression through the menu (got \"$got\")" [ "$got" = 1234 ]
got=$(copy ctrl+x)
check "... and nothing was evaluated: the result is empty (got \"$got\")" [ "$got" = '' ]

# ==== the first Alt after the settings dialog closes

# Alt, Right, Down opens 选项 at its one item 程序设置; Enter opens the dialog. Three Tabs reach
# 取消 from the first option, and Space presses it.
keys alt Right Down Return
if wait_for 10 has_window "$pid" '程序选项'; then
  ok "the settings dialog opens from the keyboard"
  dialog=$(window_of "$pid" '程序选项')
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
  keys Tab Tab Tab space
  check "取消 closes the dialog" wait_for 5 not has_window "$pid" '程序选项'
  wait_for 3 is_active "$main" || true
  clip_reset || true
  keys alt Down Return
  got=$(clipboard)
  check "the first Alt after the dialog closed opens the menu bar: Alt, Down, Enter copies \"1234\" (got \"$got\")" \
    [ "$got" = 1234 ]
else
  not_ok "the settings dialog opens from the keyboard"
fi

# ==== the about window: closed only by a key that types a character

back_to_main
keys alt Right Right Down Down Return
if wait_for 5 about_open; then
  ok "帮助 > 关于... opens the about window from the keyboard"
  for k in Delete KP_Delete Left F2 shift; do
    xdotool key "$k"
    sleep 0.3
    check "$k leaves the about window open" about_open
  done
  xdotool key a
  check "a closes the about window" wait_for 5 not about_open
  wait_for 3 is_active "$main" || true
  clip_reset || true
  keys alt Down Return
  got=$(clipboard)
  check "the first Alt after the about window closed opens the menu bar: Alt, Down, Enter copies \"1234\" (got \"$got\")" \
    [ "$got" = 1234 ]
else
  not_ok "帮助 > 关于... opens the about window from the keyboard"
fi
# ==== a held key stops when it is released

# The window system repeats a held key about 25 times a second, faster than the keys flash; the
# repeats must not queue up and run on. The copy shortcut typed at the release is handled after
# every key still waiting, so it comes within a flash or two when nothing runs on (half a second
# and more when every repeat waited its turn).
back_to_main
keys Escape
xdotool type --delay 20 "$(printf '1+%.0s' $(seq 60))"
sleep 4
clip_reset || true
xdotool keydown BackSpace
sleep 3
xdotool keyup BackSpace
released=$(now_ns)
xdotool key ctrl+c
wait_for 10 clipboard_changed || true
took=$((($(now_ns) - released) / 1000000))
left=$(clipboard)
echo "# held 3 s: ${#left} of 120 characters left, the copy came ${took} ms after the release"
check "a held Backspace stops at its release: the copy typed then comes within 400 ms (took $took ms)" \
  [ "$took" -lt 400 ]
check "... and the held key did delete while held (${#left} of 120 left)" [ "${#left}" -lt 110 ]

check "the program still runs" running "$pid"
stop_tessel "$pid"

report
