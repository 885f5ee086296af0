#!/usr/bin/env bash
# The main window ended from outside: another client destroys it (xdotool windowclose), or the
# X server drops the program's connection (xkill). Nothing could show the window again, so the
# program must end by itself, also with a modal window of its own open over it.
#   outside_close_test.sh <Tessel> <libOrrin.so> [folder for logs]
# Needs: xvfb openbox xdotool x11-utils (xkill, xprop), python3 and libX11.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <Tessel> <libOrrin.so> [artifacts folder]" >&2
  exit 2
fi
tessel_bin=$(readlink -f "$1")
orrin_lib=$(readlink -f "$2")
artifacts=${3:-$PWD/e2e-artifacts}

for tool in Xvfb openbox xdotool xprop xkill python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipping: $tool is not installed (xvfb openbox xdotool x11-utils)"
    exit 77
  fi
done

export LC_ALL=C.UTF-8 LANG=C.UTF-8
export QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

mkdir -p "$artifacts"
scratch=$(mktemp -d)
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$HOME" "$XDG_RUNTIME_DIR"
app=$scratch/app
mkdir -p "$app"
cp "$tessel_bin" "$app/Tessel"
cp "$orrin_lib" "$app/libOrrin.so"
log=$artifacts/outside-close-tessel.log
: >"$log"

started=()
cleanup() {
  local pid i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
  done
  for pid in "${started[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

now_ns() { date +%s%N; }
wait_for() {
  local seconds=$1
  shift
  local deadline=$(($(now_ns) + seconds * 1000000000))
  while :; do
    if "$@" >/dev/null 2>&1; then return 0; fi
    [ "$(now_ns)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "${state:0:1}" != Z ]
}
gone() { ! running "$1"; }

display=
for n in $(seq 280 359); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -nolisten tcp -screen 0 1280x1024x24 >"$artifacts/outside-close-xvfb.log" 2>&1 &
  xvfb_pid=$!
  started+=("$xvfb_pid")
  if wait_for 10 test -S "/tmp/.X11-unix/X$n" && running "$xvfb_pid" &&
    DISPLAY=":$n" wait_for 5 xprop -root; then
    display=":$n"
    break
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
done
if [ -z "$display" ]; then
  echo "not ok - could not start Xvfb on any display from :280 to :359"
  exit 1
fi
export DISPLAY=$display
openbox >"$artifacts/outside-close-openbox.log" 2>&1 &
started+=("$!")
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 10 wm_ready || { echo "not ok - openbox did not start"; exit 1; }

failed=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok - $what"; else failed=$((failed + 1)); echo "not ok - $what"; fi
}

tessel_pid=
main=
start() {
  (cd "$app" && exec ./Tessel) >>"$log" 2>&1 &
  tessel_pid=$!
  started+=("$tessel_pid")
  has_window() { xdotool search --all --onlyvisible --pid "$tessel_pid" --name '^Vantor$' | grep -q .; }
  wait_for 10 has_window || return 1
  main=$(xdotool search --all --onlyvisible --pid "$tessel_pid" --name '^Vantor$' | head -n 1)
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  # Activation restacks the window on top; the program must not take that for an ending.
  sleep 1
  running "$tessel_pid"
}
# case <what> <command on the window> [keys pressed first] [text typed first, not waited out]
case_() {
  local what=$1 how=$2 keys=${3:-} text=${4:-} seconds=10
  if ! start; then
    check "$what: the program starts and its window maps" false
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
  check "$what: the program ends within $seconds s" wait_for "$seconds" gone "$tessel_pid"
  if running "$tessel_pid"; then kill "$tessel_pid"; fi
  wait "$tessel_pid" 2>/dev/null || true
}

case_ "main window destroyed by another client" windowclose
case_ "main window destroyed while the settings dialog is open" windowclose "alt Right Down Return"
case_ "connection dropped by xkill" xkill
# A notice any client can send is no destruction: the window stays, and so does the program.
if start; then
  python3 "$(dirname "$0")/send_destroy_notify.py" "$main" >/dev/null
  sleep 2
  check "a DestroyNotify sent by another client leaves the program running" running "$tessel_pid"
  kill "$tessel_pid" 2>/dev/null || true
  wait "$tessel_pid" 2>/dev/null || true
else
  check "the program starts for the sent notice" false
fi
# Each key flashes 50 ms: the keys still waiting would keep a windowless program busy for a
# minute, well past the wait below.
case_ "main window destroyed in the middle of a burst of 1200 keys" windowclose "" \
  "$(printf '1+%.0s' $(seq 600))"

[ "$failed" -eq 0 ] || { echo "# $failed failed; program log: $log"; exit 1; }
echo "# all passed"
