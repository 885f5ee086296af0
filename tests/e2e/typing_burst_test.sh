#!/usr/bin/env bash
# Typing far faster than the keys flash: xdotool types "1+" many times with no delay into the
# window, then Enter. Every character must take effect, in order: the copy shortcuts typed
# after the burst give the whole expression and its sum. The program runs with a small stack,
# so keys flashing inside one another would end it long before the burst is through.
#   typing_burst_test.sh <Tessel> <libOrrin.so> [folder for logs and screenshots]
# Needs: xvfb openbox xdotool xclip x11-utils; imagemagick for a screenshot on failure.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <Tessel> <libOrrin.so> [artifacts folder]" >&2
  exit 2
fi
tessel_bin=$(readlink -f "$1")
orrin_lib=$(readlink -f "$2")
artifacts=${3:-$PWD/e2e-artifacts}
ones=${TYPING_BURST_ONES:-1200}     # "1+" typed this many times, then "1"
stack_kib=${TYPING_BURST_STACK_KIB:-1024}

for tool in Xvfb openbox xdotool xclip xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipping: $tool is not installed (xvfb openbox xdotool xclip x11-utils)"
    exit 77
  fi
done

export LC_ALL=C.UTF-8 LANG=C.UTF-8
export QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

mkdir -p "$artifacts"
rm -f "$artifacts"/burst-failure.png
scratch=$(mktemp -d)
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$HOME" "$XDG_RUNTIME_DIR"
app=$scratch/app
mkdir -p "$app"
cp "$tessel_bin" "$app/Tessel"
cp "$orrin_lib" "$app/libOrrin.so"
log=$artifacts/burst-tessel.log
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

display=
for n in $(seq 200 279); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -nolisten tcp -screen 0 1280x1024x24 >"$artifacts/burst-xvfb.log" 2>&1 &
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
  echo "not ok - could not start Xvfb on any display from :200 to :279"
  exit 1
fi
export DISPLAY=$display
openbox >"$artifacts/burst-openbox.log" 2>&1 &
started+=("$!")
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 10 wm_ready || { echo "not ok - openbox did not start"; exit 1; }

failed=0
not_ok() {
  failed=$((failed + 1))
  echo "not ok - $*"
  command -v import >/dev/null && import -window root "$artifacts/burst-failure.png" 2>/dev/null &&
    echo "#   screenshot: $artifacts/burst-failure.png"
  return 0
}
check() {
  local what=$1
  shift
  if "$@"; then echo "ok - $what"; else not_ok "$what"; fi
}

(cd "$app" && ulimit -s "$stack_kib" && exec ./Tessel) >>"$log" 2>&1 &
tessel_pid=$!
started+=("$tessel_pid")
has_window() { xdotool search --all --onlyvisible --pid "$tessel_pid" --name '^Vantor$' 2>/dev/null | grep -q .; }
if ! wait_for 10 has_window; then
  not_ok "the main window maps"
  exit 1
fi
main=$(xdotool search --all --onlyvisible --pid "$tessel_pid" --name '^Vantor$' | head -n 1)
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true

expression=$(printf '1+%.0s' $(seq "$ones"))1
expected=$((ones + 1))
echo "# typing ${#expression} characters at once, stack ${stack_kib} KiB"
xdotool type --delay 0 "$expression"
xdotool key Return

clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
sentinel=
clipboard_is() { [ "$(clipboard)" = "$1" ]; }
clipboard_changed() { [ "$(clipboard)" != "$sentinel" ]; }
changed_or_gone() { ! running "$tessel_pid" || clipboard_changed; }
# copy <keys> <seconds>: the copy shortcut, typed after the burst, and what it placed.
copy() {
  sentinel="sentinel-$RANDOM$RANDOM"
  printf '%s' "$sentinel" | xclip -quiet -i -selection clipboard >/dev/null 2>&1 &
  started+=("$!")
  wait_for 5 clipboard_is "$sentinel" || { echo "<clipboard unusable>"; return; }
  xdotool key "$1"
  if wait_for "$2" changed_or_gone && clipboard_changed; then clipboard; else echo "<nothing copied>"; fi
}

# Each key flashes 50 ms, one after another: the shortcut is handled after all of them.
budget=$(((${#expression} * 50) / 1000 + 60))
got=$(copy ctrl+c "$budget")
check "Ctrl+C after the burst copies all ${#expression} characters typed" [ "$got" = "$expression" ]
got=$(copy ctrl+x 10)
check "Ctrl+X copies the sum $expected (got \"$got\")" [ "$got" = "$expected" ]
check "the program is still running" running "$tessel_pid"

[ "$failed" -eq 0 ] || { echo "# $failed failed; program log: $log"; exit 1; }
echo "# all passed"
