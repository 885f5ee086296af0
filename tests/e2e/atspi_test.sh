#!/usr/bin/env bash
# Runs Tessel on a private X server and a private session bus with the accessibility bus
# (at-spi2-core) and reads it with atspi_check.py, as a screen reader would.
#   atspi_test.sh <Tessel> <libOrrin.so>
# Needs: xvfb, dbus, at-spi2-core, python3-pyatspi (gir1.2-atspi-2.0), xdotool.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher

if [ "${1:-}" != --inside ]; then
  [ $# -ge 2 ] || { echo "usage: $0 <Tessel> <libOrrin.so>" >&2; exit 2; }
  for tool in Xvfb dbus-run-session xdotool; do
    command -v "$tool" >/dev/null || { echo "skipping: $tool is not installed"; exit 77; }
  done
  [ -x "$launcher" ] || { echo "skipping: at-spi2-core is not installed"; exit 77; }
  /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    { echo "skipping: python3-pyatspi is not installed"; exit 77; }
  exec dbus-run-session -- bash "$0" --inside "$(readlink -f "$1")" "$(readlink -f "$2")"
fi
tessel_bin=$2
orrin_lib=$3

export LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE NO_AT_BRIDGE
scratch=$(mktemp -d)
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$scratch/app"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$tessel_bin" "$scratch/app/Tessel"
cp "$orrin_lib" "$scratch/app/libOrrin.so"
printf '[settings]\ntransparent=0\ntransparent_deep=0\nstate_smallfrm=0\n' >"$scratch/app/settings.ini"

started=()
cleanup() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do kill "${started[i]}" 2>/dev/null || true; done
  for i in "${started[@]}"; do wait "$i" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

display=
for n in $(seq 200 279); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -nolisten tcp -screen 0 1280x1024x24 >"$scratch/xvfb.log" 2>&1 &
  started+=("$!")
  for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "${started[-1]}" 2>/dev/null; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "not ok - no free display from :200 to :279"; exit 1; }
export DISPLAY=$display

"$launcher" --launch-immediately >"$scratch/bus.log" 2>&1 &
started+=("$!")
sleep 1
# The bridge starts on its own once a reader has asked for it; here nothing asks, so it is told.
(cd "$scratch/app" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec ./Tessel) >"$scratch/tessel.log" 2>&1 &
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
