# Scaffolding shared by the end-to-end scripts; sourced, never run. Only functions and a few
# variables are defined here: nothing starts until a script calls for it.
#   source "$(dirname "$0")/e2e_lib.sh"

# --- arguments, tools and the environment

# take_program_args "$@": <Tessel> <libOrrin.so> [artifacts folder] into $tessel_bin,
# $orrin_lib and $artifacts.
take_program_args() {
  if [ $# -lt 2 ]; then
    echo "usage: $0 <Tessel> <libOrrin.so> [artifacts folder]" >&2
    exit 2
  fi
  tessel_bin=$(readlink -f "$1")
  orrin_lib=$(readlink -f "$2")
  artifacts=${3:-$PWD/e2e-artifacts}
}

# skip <why>: the script reports itself skipped (SKIP_RETURN_CODE 77 in CTest).
skip() {
  echo "skipping: $*"
  exit 77
}

# need_tools <packages> <tool...>: skipped, naming the packages to install, when a tool is
# missing. An empty <packages> names none.
need_tools() {
  local packages=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed${packages:+ ($packages)}"
  done
}

# The program on X with nothing of the caller's desktop: no Wayland, theme, session or bus.
use_plain_x_env() {
  export LC_ALL=C.UTF-8 LANG=C.UTF-8
  export QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1
  unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
}

# --- processes and the scratch folder

# Every process the script starts, ended by its id on the way out.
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
  [ -z "${scratch:-}" ] || rm -rf "$scratch"
}

# make_scratch: $scratch with a private home and runtime folder, and $app holding copies of
# the program and its library; all of it and every started process goes on the way out.
make_scratch() {
  scratch=$(mktemp -d)
  trap cleanup EXIT
  export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$HOME" "$XDG_RUNTIME_DIR"
  app=$scratch/app
  mkdir -p "$app"
  cp "$tessel_bin" "$app/Tessel"
  cp "$orrin_lib" "$app/libOrrin.so"
}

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

# start_xvfb <first> <last> <log>: a private X server on the first free display number of the
# range, exported as DISPLAY; the script ends when none starts. Its screen is $xvfb_screen
# when set (WIDTHxHEIGHTxDEPTH), else 1280x1024x24.
start_xvfb() {
  local n pid
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -nolisten tcp -screen 0 "${xvfb_screen:-1280x1024x24}" >"$3" 2>&1 &
    pid=$!
    started+=("$pid")
    # Another server may have taken the number between the test and the start: then ours ends.
    if wait_for 10 test -S "/tmp/.X11-unix/X$n" && running "$pid" &&
      DISPLAY=":$n" wait_for 5 xdotool getdisplaygeometry; then
      export DISPLAY=":$n"
      return 0
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  echo "not ok - could not start Xvfb on any display from :$1 to :$2"
  exit 1
}

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
# start_openbox <log>: the window manager, up and managing; the script ends when it is not.
start_openbox() {
  openbox >"$1" 2>&1 &
  started+=("$!")
  wait_for 10 wm_ready || { echo "not ok - openbox did not start"; exit 1; }
}

# --- checks, reported as TAP lines

passed=0
failed=0
screenshots=0

# diagnose <what failed>: the window list with properties and, where ImageMagick is there, a
# screenshot, into $artifacts.
diagnose() {
  local w
  {
    echo "--- $1"
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      echo "window $w \"$(xdotool getwindowname "$w" 2>/dev/null)\" pid $(xdotool getwindowpid "$w" 2>/dev/null || echo -)"
      xprop -id "$w" WM_NAME _NET_WM_STATE WM_TRANSIENT_FOR _NET_WM_WINDOW_OPACITY _NET_FRAME_EXTENTS 2>&1
      xwininfo -id "$w" 2>&1 | grep -E 'Absolute|Width|Height|Map State'
    done
    [ -f "${settings:-}" ] && { echo "settings.ini:"; cat "$settings"; }
  } >>"$artifacts/diagnostics.txt" 2>&1
  if command -v import >/dev/null; then
    screenshots=$((screenshots + 1))
    import -window root "$artifacts/failure-$screenshots.png" 2>/dev/null &&
      echo "#   screenshot: $artifacts/failure-$screenshots.png"
  fi
  echo "#   window list and properties: $artifacts/diagnostics.txt"
}
# What a failed check leaves behind; a script may define its own after sourcing this file.
on_failure() { diagnose "$1"; }

ok() {
  passed=$((passed + 1))
  echo "ok - $*"
}
not_ok() {
  failed=$((failed + 1))
  echo "not ok - $*"
  on_failure "$*"
  return 0
}
# check <description> <command...>
check() {
  local what=$1
  shift
  if "$@"; then ok "$what"; else not_ok "$what"; fi
}

# --- the program and its windows

# start_tessel: the program from $app, its output appended to $log; sets $tessel_pid.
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

# Client area position, size and the frame the window manager puts around it.
client_x() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { print $4 }'; }
client_y() { xwininfo -id "$1" | awk '/Absolute upper-left Y/ { print $4 }'; }
# extents <window>: the frame's left, right, top and bottom widths; 0 0 0 0 without one.
extents() {
  local e
  e=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
  echo "${e:-0 0 0 0}"
}
client_width() { xwininfo -id "$1" | awk '/^  Width:/ { print $2 }'; }
# frame_box <window>: x y width height of the window with its frame, if it has one.
frame_box() {
  local l r t b
  read -r l r t b < <(extents "$1")
  echo $(($(client_x "$1") - l)) $(($(client_y "$1") - t)) \
    $(($(client_width "$1") + l + r)) $(($(client_height "$1") + t + b))
}
client_height() { xwininfo -id "$1" | awk '/^  Height:/ { print $2 }'; }
outer_height() {
  local t b
  IFS=', ' read -r _ _ t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p')
  echo $(($(client_height "$1") + ${t:-0} + ${b:-0}))
}
# outer_height_is <window> <pixels>: within one pixel, twips rounding either way.
outer_height_is() {
  local h
  h=$(outer_height "$1") || return 1
  [ "$h" -ge $(($2 - 1)) ] && [ "$h" -le $(($2 + 1)) ]
}

net_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null; }
is_above() { net_state "$1" | grep -q _NET_WM_STATE_ABOVE; }
# A dialog counts as on top when it is above in its own right or is kept above its owner.
above_or_transient_for() {
  is_above "$1" && return 0
  xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | grep -qi "$(printf '0x%x' "$2")"
}
opacity_of() { xprop -id "$1" -f _NET_WM_WINDOW_OPACITY 32x _NET_WM_WINDOW_OPACITY 2>/dev/null; }
opacity_value() { opacity_of "$1" | sed 's/^[^=:]*[=:] *//'; }
opacity_is() { opacity_of "$1" | grep -q "= $2\$"; }
no_opacity() { opacity_of "$1" | grep -q 'not found'; }

# report: the tally, and the exit status it calls for; the last line of every script.
report() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# click <window> <x> <y>: a left click at a point of the window's client area.
# No --sync: it waits for a motion that never comes when the pointer is already there. The
# server handles the fake motion and the press in order anyway.
click() {
  xdotool mousemove $(($(client_x "$1") + $2)) $(($(client_y "$1") + $3)) click 1
}

type_keys() { xdotool type --delay 120 "$1"; }

# settings_hold <line...>: each line is in $settings, whatever its line ends.
settings_hold() {
  local line
  for line in "$@"; do
    tr -d '\r' <"$settings" | grep -qxF "$line" || return 1
  done
}

# --- the clipboard

# A private owner that exits once someone else takes the clipboard, so a read after a copy
# can tell the copied text from what was there before.
clip_sentinel=
clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
clipboard_is() { [ "$(clipboard)" = "$1" ]; }
clipboard_changed() { [ "$(clipboard)" != "$clip_sentinel" ]; }
clip_reset() {
  clip_sentinel="sentinel-$RANDOM$RANDOM"
  printf '%s' "$clip_sentinel" | xclip -quiet -i -selection clipboard >/dev/null 2>&1 &
  started+=("$!")
  wait_for 5 clipboard_is "$clip_sentinel"
}

# start_session <first> <last>: a scratch copy of the program with $settings and $log, a
# private X server on a free display of the range, and openbox on it; artifacts of a failed
# run before are cleared.
start_session() {
  mkdir -p "$artifacts"
  rm -f "$artifacts"/failure-*.png "$artifacts"/diagnostics.txt
  make_scratch
  settings=$app/settings.ini
  log=$artifacts/tessel.log
  : >"$log"
  start_xvfb "$1" "$2" "$artifacts/xvfb.log"
  start_openbox "$artifacts/openbox.log"
  echo "# display $DISPLAY, scratch $scratch"
}

# --- the program's windows, reached as a user reaches them

# activate <window>: gives it the focus, as a click on it would.
activate() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  wait_for 3 is_active "$1" || true
}
# open_settings: Options > Program settings by the keyboard, from the main window.
open_settings() {
  xdotool key alt; sleep 0.3
  xdotool key Right; sleep 0.3
  xdotool key Return; sleep 0.3
  xdotool key Return
}
# open_settings_by_click <window>: a click on the first menu, "编辑", then a step right to "选项",
# whose one item "程序设置" is then selected, and Enter.
open_settings_by_click() {
  click "$1" 20 9; sleep 0.3
  xdotool key Right; sleep 0.3
  xdotool key Return
}
# open_about: Help > About by the keyboard, from the main window.
open_about() {
  xdotool key alt; sleep 0.3
  xdotool key Right; sleep 0.2
  xdotool key Right; sleep 0.3
  xdotool key Return; sleep 0.3
  xdotool key Down Return
}
# about_window <pid>: the about window's id, printed; it has no title.
about_window() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$1" --class Tessel 2>/dev/null); do
    if [ -z "$(xprop -id "$w" WM_NAME 2>/dev/null | sed -n 's/^WM_NAME([^)]*) = *//p' | tr -d '"')" ]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
has_about() { about_window "$1" >/dev/null; }
# copy <keys>: presses the copy shortcut in the main window and prints what arrived.
copy() {
  clip_reset || { echo "<clipboard unusable>"; return; }
  xdotool key "$1"
  if wait_for 5 clipboard_changed; then clipboard; else echo "<nothing copied>"; fi
}
