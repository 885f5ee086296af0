#!/usr/bin/env bash
# Runs Tessel on a private X server and a private session bus with the accessibility bus
# (at-spi2-core) and reads it with atspi_check.py, as a screen reader would.
#   atspi_test.sh <Tessel> <libOrrin.so>
# Needs: xvfb, dbus, at-spi2-core, python3-pyatspi (gir1.2-atspi-2.0), xdotool.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
launcher=/usr/libexec/at-spi-bus-launcher

if [ "${1:-}" != --inside ]; then
  [ $# -ge 2 ] || { echo "usage: $0 <Tessel> <libOrrin.so>" >&2; exit 2; }
  need_tools "" Xvfb dbus-run-session xdotool
  [ -x "$launcher" ] || skip "at-spi2-core is not installed"
  /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    skip "python3-pyatspi is not installed"
  exec dbus-run-session -- bash "$0" --inside "$(readlink -f "$1")" "$(readlink -f "$2")"
fi
tessel_bin=$2
orrin_lib=$3

export LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE NO_AT_BRIDGE
make_scratch
printf '[settings]\ntransparent=0\ntransparent_deep=0\nstate_smallfrm=0\n' >"$app/settings.ini"

start_xvfb 200 279 "$scratch/xvfb.log"

"$launcher" --launch-immediately >"$scratch/bus.log" 2>&1 &
started+=("$!")
sleep 1
# The bridge starts on its own once a reader has asked for it; here nothing asks, so it is told.
(cd "$app" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec ./Tessel) >"$scratch/tessel.log" 2>&1 &
tessel=$!
started+=("$tessel")
# Another Tessel anywhere on this machine brings up the "another instance" question first.
for _ in $(seq 30); do
  if xdotool search --onlyvisible --pid "$tessel" --name '^请选择$' >/dev/null 2>&1; then
    xdotool key Return
    break
  fi
  xdotool search --onlyvisible --pid "$tessel" --name '^Vantor$' >/dev/null 2>&1 && break
  sleep 0.2
done
/usr/bin/python3 -W ignore::DeprecationWarning "$here/atspi_check.py"
