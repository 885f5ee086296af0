#!/usr/bin/env bash
# The title bar of each window under a real window manager: which buttons the program asks for
# (_MOTIF_WM_HINTS), what the window manager then allows (_NET_WM_ALLOWED_ACTIONS), and what
# a click on each title-bar button does. Driven from outside; each title bar is photographed.
#
#   e2e_title_buttons_test.sh <Tessel> <libOrrin.so> [folder for logs and screenshots]
# Needs: xvfb openbox xdotool x11-utils imagemagick.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <Tessel> <libOrrin.so> [artifacts folder]" >&2
  exit 2
fi
tessel_bin=$(readlink -f "$1")
orrin_lib=$(readlink -f "$2")
artifacts=${3:-$PWD/e2e-artifacts}

for tool in Xvfb openbox xdotool xprop xwininfo import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipping: $tool is not installed (xvfb openbox xdotool x11-utils imagemagick)"
    exit 77
  fi
done

export LC_ALL=C.UTF-8 LANG=C.UTF-8
export QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

mkdir -p "$artifacts"
rm -f "$artifacts"/failure-*.png "$artifacts"/title-*.png "$artifacts"/diagnostics.txt
scratch=$(mktemp -d)
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$HOME" "$XDG_RUNTIME_DIR"
app=$scratch/app
mkdir -p "$app"
cp "$tessel_bin" "$app/Tessel"
cp "$orrin_lib" "$app/libOrrin.so"
settings=$app/settings.ini
log=$artifacts/tessel.log
: >"$log"

# Every process this script starts, ended by its id on the way out.
started=()
cleanup() {
  local pid i
  # The newest first: the program before the window manager before the X server.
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

# wait_for <whole seconds> <command...>: true as soon as the command succeeds, false at the
# deadline.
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

# A child that has exited but is not yet reaped still answers kill -0.
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "${state:0:1}" != Z ]
}
not_running() { ! running "$1"; }
not() { ! "$@"; }

# --- the X server and the window manager

display=
for n in $(seq 200 279); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -nolisten tcp -screen 0 1280x1024x24 >"$artifacts/xvfb.log" 2>&1 &
  xvfb_pid=$!
  started+=("$xvfb_pid")
  # Another server may have taken the number between the test and the start: then ours ends.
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

openbox >"$artifacts/openbox.log" 2>&1 &
started+=("$!")
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
if ! wait_for 10 wm_ready; then
  echo "not ok - openbox did not start"
  exit 1
fi
echo "# display $DISPLAY, scratch $scratch"

# --- checks and diagnostics

passed=0
failed=0
screenshots=0

diagnose() {
  local w
  {
    echo "--- $1"
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      echo "window $w \"$(xdotool getwindowname "$w" 2>/dev/null)\" pid $(xdotool getwindowpid "$w" 2>/dev/null || echo -)"
      xprop -id "$w" WM_NAME _NET_WM_STATE WM_TRANSIENT_FOR _NET_WM_WINDOW_OPACITY _NET_FRAME_EXTENTS 2>&1
      xwininfo -id "$w" 2>&1 | grep -E 'Absolute|Width|Height|Map State'
    done
    [ -f "$settings" ] && { echo "settings.ini:"; cat "$settings"; }
  } >>"$artifacts/diagnostics.txt" 2>&1
  if command -v import >/dev/null; then
    screenshots=$((screenshots + 1))
    import -window root "$artifacts/failure-$screenshots.png" 2>/dev/null &&
      echo "#   screenshot: $artifacts/failure-$screenshots.png"
  fi
  echo "#   window list and properties: $artifacts/diagnostics.txt"
}

ok() {
  passed=$((passed + 1))
  echo "ok - $*"
}
not_ok() {
  failed=$((failed + 1))
  echo "not ok - $*"
  diagnose "$*"
}
# check <description> <command...>
check() {
  local what=$1
  shift
  if "$@"; then ok "$what"; else not_ok "$what"; fi
}

# --- the program

start_tessel() {
  (cd "$app" && exec ./Tessel) >>"$log" 2>&1 &
  tessel_pid=$!
  started+=("$tessel_pid")
}

stop_tessel() {
  local pid=$1
  running "$pid" && kill "$pid" 2>/dev/null
  wait_for 3 not_running "$pid" || kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# window_of <pid> <exact title>: the visible window's id, printed.
window_of() {
  xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -n 1 | grep .
}
has_window() { window_of "$1" "$2" >/dev/null; }

# Waits for the main window of <pid>, activates it and sets $main.
main_window() {
  main=
  if wait_for 10 has_window "$1" Vantor; then
    main=$(window_of "$1" Vantor)
    xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
    wait_for 3 is_active "$main" || true
    return 0
  fi
  return 1
}
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
activate() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  wait_for 3 is_active "$1" || true
}

# Alt, Right to "选项", Enter opens it on "程序选项", Enter.
open_settings() {
  xdotool key alt; sleep 0.3
  xdotool key Right; sleep 0.3
  xdotool key Return; sleep 0.3
  xdotool key Return
}

client_x() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { print $4 }'; }
client_y() { xwininfo -id "$1" | awk '/Absolute upper-left Y/ { print $4 }'; }
client_size() { xwininfo -id "$1" | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w "x" h }'; }
# extents <window>: left right top bottom of the frame the window manager put around it.
extents() {
  local e
  e=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
  echo "${e:-0 0 0 0}"
}
net_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null; }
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

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
