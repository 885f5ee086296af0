#!/usr/bin/env bash
# Alt and the menu bar while a screen reader looks at every key first and answers late, as Orca
# does just after a window has come back: the toolkit's accessibility bridge holds each key until
# the reader answers and then sends a copy. The first Alt after the about window or the settings
# dialog closes must open the menu bar as any Alt does.
#   menu_reader_test.sh <Tessel> <libOrrin.so> [folder for logs and screenshots]
# Needs: xvfb openbox xdotool xclip x11-utils dbus at-spi2-core python3-pyatspi; skipped when one
# is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
launcher=/usr/libexec/at-spi-bus-launcher

if [ "${1:-}" != --inside ]; then
  take_program_args "$@"
  need_tools "xvfb openbox xdotool xclip x11-utils dbus" Xvfb openbox xdotool xclip xprop dbus-run-session
  [ -x "$launcher" ] || skip "at-spi2-core is not installed"
  /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    skip "python3-pyatspi is not installed"
  exec dbus-run-session -- bash "$0" --inside "$tessel_bin" "$orrin_lib" "$artifacts"
fi
shift
take_program_args "$@"
bus=$DBUS_SESSION_BUS_ADDRESS
use_plain_x_env
# The session bus, with the accessibility bus on it, is this test's own.
export DBUS_SESSION_BUS_ADDRESS=$bus
unset NO_AT_BRIDGE
# The bridge starts on its own once a reader has said so on the bus; the late reader does not,
# so the program is told.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

mkdir -p "$artifacts"
rm -f "$artifacts"/reader-failure-*.png
make_scratch
log=$artifacts/reader-tessel.log
: >"$log"

on_failure() {
  screenshots=$((screenshots + 1))
  command -v import >/dev/null && import -window root "$artifacts/reader-failure-$screenshots.png" 2>/dev/null &&
    echo "#   screenshot: $artifacts/reader-failure-$screenshots.png"
  return 0
}

start_xvfb 360 439 "$artifacts/reader-xvfb.log"
start_openbox "$artifacts/reader-openbox.log"
"$launcher" --launch-immediately >"$scratch/bus.log" 2>&1 &
started+=("$!")
sleep 1
/usr/bin/python3 -W ignore "$here/late_reader.py" 0.15 "$scratch/reader-ready" >"$scratch/reader.log" 2>&1 &
started+=("$!")
wait_for 10 test -f "$scratch/reader-ready" || { echo "not ok - the late reader did not start"; exit 1; }
echo "# display $DISPLAY, scratch $scratch"

# keys <key...>: one at a time; each waits for the reader before it takes effect.
keys() {
  local k
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.6
  done
}
about_open() { [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -ge 2 ]; }
# menu_copies <what>: Alt, Down, Enter runs 编辑's first item, 复制表达式, when Alt opened the
# menu bar; otherwise Down does nothing and Enter evaluates.
menu_copies() {
  clip_reset || true
  keys alt Down Return
  local got
  got=$(clipboard)
  check "$1: Alt, Down, Enter copies the expression \"56\" (got \"$got\")" [ "$got" = 56 ]
  got=$(copy ctrl+x)
  check "$1: ... and evaluates nothing (result \"$got\")" [ "$got" = '' ]
  # Leave no result behind for the next check.
  keys BackSpace 6
}

start_tessel
pid=$tessel_pid
if ! main_window "$pid"; then
  not_ok "the main window 'Vantor' maps"
  exit 1
fi
keys 5 6
got=$(copy ctrl+c)
check "typed keys reach the window through the reader: \"56\" (got \"$got\")" [ "$got" = 56 ]

keys alt Right Right Down Down Return
if wait_for 5 about_open; then
  ok "帮助 > 关于... opens the about window"
  keys a
  check "a closes the about window" wait_for 5 not about_open
  wait_for 3 is_active "$main" || true
  menu_copies "after the about window"
else
  not_ok "帮助 > 关于... opens the about window"
fi

xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
keys alt Right Down Return
if wait_for 10 has_window "$pid" '程序选项'; then
  ok "选项 > 程序设置 opens the settings dialog"
  keys Tab Tab Tab space
  check "取消 closes the dialog" wait_for 5 not has_window "$pid" '程序选项'
  wait_for 3 is_active "$main" || true
  menu_copies "after the settings dialog"
else
  not_ok "选项 > 程序设置 opens the settings dialog"
fi
check "the program still runs" running "$pid"
stop_tessel "$pid"

report
