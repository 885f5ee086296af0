#!/usr/bin/env bash
# What a person sees of the program's windows under a real window manager: where each window
# opens, its outer size and border, the settings dialog worked by the keyboard alone, and the
# about window's click. Driven from outside with keys and the mouse; nothing inside the program
# is looked at. Every window touched is photographed into the artifacts folder.
#   e2e_visible_test.sh <Tessel> <libOrrin.so> [folder for logs and screenshots]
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
rm -f "$artifacts"/failure-*.png "$artifacts"/window-*.png "$artifacts"/diagnostics.txt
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

# Client area position, size and the frame the window manager puts around it.
client_x() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { print $4 }'; }
client_y() { xwininfo -id "$1" | awk '/Absolute upper-left Y/ { print $4 }'; }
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

# click <window> <x> <y>: a left click at a point of the window's client area.
# No --sync: it waits for a motion that never comes when the pointer is already there. The
# server handles the fake motion and the press in order anyway.
click() {
  xdotool mousemove $(($(client_x "$1") + $2)) $(($(client_y "$1") + $3)) click 1
}

type_keys() { xdotool type --delay 120 "$1"; }

# settings_hold <line...>: each line is in settings.ini, whatever its line ends.
settings_hold() {
  local line
  for line in "$@"; do
    tr -d '\r' <"$settings" | grep -qxF "$line" || return 1
  done
}

# --- placement and pictures

read -r root_w root_h < <(xwininfo -root | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w, h }')

# extents <window>: left right top bottom of the frame the window manager put around it.
extents() {
  local e
  e=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
  echo "${e:-0 0 0 0}"
}
client_width() { xwininfo -id "$1" | awk '/^  Width:/ { print $2 }'; }
# frame_box <window>: x y width height of the window with its frame.
frame_box() {
  local l r t b
  read -r l r t b < <(extents "$1")
  echo $(($(client_x "$1") - l)) $(($(client_y "$1") - t)) \
    $(($(client_width "$1") + l + r)) $(($(client_height "$1") + t + b))
}
# centred <window>: the frame's centre within one pixel of the screen's.
centred() {
  local x y w h
  read -r x y w h < <(frame_box "$1")
  local dx=$((2 * x + w - root_w)) dy=$((2 * y + h - root_h))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
}
# Every window this script touches is photographed, whatever the checks say.
shoot() {
  import -window root "$artifacts/window-$1.png" 2>/dev/null && echo "#   picture: $artifacts/window-$1.png"
}
# pixel_gray <png> <x> <y>: the pixel's grey level, 0 to 255.
pixel_gray() { convert "$1" -colorspace gray -format "%[fx:int(255*p{$2,$3}+0.5)]" info: 2>/dev/null; }

# The two menus by the keyboard: Alt, then Right to "选项" or "帮助"; the menu opens on its
# first item.
open_settings() {
  xdotool key alt; sleep 0.3
  xdotool key Right; sleep 0.3
  xdotool key Return; sleep 0.3
  xdotool key Return
}
open_about() {
  xdotool key alt; sleep 0.3
  xdotool key Right; sleep 0.2
  xdotool key Right; sleep 0.3
  xdotool key Return; sleep 0.3
  xdotool key Down Return
}
# The about window has no title: the program's visible window without a name.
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
activate() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  wait_for 3 is_active "$1" || true
}

# ==== 1. the main window at start: centred, and the full outer height from the first show

rm -f "$settings"
start_tessel
pid=$tessel_pid
if main_window "$pid"; then
  wait_for 5 outer_height_is "$main" 349 || true
  check "at start the outer height is 5235 twips = 349 px (got $(outer_height "$main"))" \
    outer_height_is "$main" 349
  wait_for 5 centred "$main" || true
  check "the main window opens centred on the ${root_w}x$root_h screen, frame included (frame $(frame_box "$main"))" \
    centred "$main"
  shoot main-at-start

  # ==== 2. the settings dialog by the keyboard alone, the main window in a corner

  xdotool windowmove "$main" 0 0
  wait_for 5 not centred "$main" || true
  activate "$main"
  open_settings
  if wait_for 10 has_window "$pid" '程序选项'; then
    ok "Alt, Right, Enter, Enter opens '程序选项'"
    dialog=$(window_of "$pid" '程序选项')
    wait_for 5 centred "$dialog" || true
    check "the dialog opens centred on the screen, not on the main window in the corner (frame $(frame_box "$dialog"))" \
      centred "$dialog"
    xdotool key Escape
    sleep 0.5
    check "Esc does not close the dialog" has_window "$pid" '程序选项'
    # Option1 has the focus: Space selects it; Tab to the check box, Space ticks it; Tab to
    # the slider: End 80, Left Left 78, PageUp 73, Down 74; Tab to OK, Enter.
    xdotool key space; sleep 0.1
    xdotool key Tab; sleep 0.1
    xdotool key space; sleep 0.1
    xdotool key Tab; sleep 0.1
    xdotool key End Left Left Prior Down
    # Level 74: alpha |74 * 2.55 - 255| = 66 = 0x42.
    wait_for 5 opacity_is "$main" 0x42424242 || true
    check "the slider's keys set level 74: the main window's opacity is 0x42424242 (got $(opacity_value "$main"))" \
      opacity_is "$main" 0x42424242
    shoot settings-dialog
    xdotool key Tab; sleep 0.1
    xdotool key Return
    check "Enter on the focused OK closes the dialog" wait_for 5 not has_window "$pid" '程序选项'
    if wait_for 5 test -f "$settings"; then
      sed 's/^/#   settings.ini: /' "$settings"
      check "OK stored transparent=1, transparent_deep=74, state_smallfrm=0" \
        settings_hold '[settings]' transparent=1 transparent_deep=74 state_smallfrm=0
    else
      not_ok "OK by the keyboard writes settings.ini"
    fi
    check "the main window keeps the full outer height of 349 px (got $(outer_height "$main"))" \
      outer_height_is "$main" 349
  else
    not_ok "Alt, Right, Enter, Enter opens '程序选项'"
  fi

else
  not_ok "the main window 'Vantor' maps"
fi
stop_tessel "$pid"

# ==== 3. the about window: centred, a thin border and no title bar, closed by a click

rm -f "$settings"
start_tessel
pid=$tessel_pid
if main_window "$pid"; then
  xdotool windowmove "$main" 0 0
  wait_for 5 not centred "$main" || true
  activate "$main"
  open_about
  if wait_for 10 has_about "$pid"; then
    ok "Alt, Right, Right, Enter, Down, Enter opens the about window"
    about=$(about_window "$pid")
    wait_for 5 centred "$about" || true
    check "the about window opens centred on the screen, not on the main window (frame $(frame_box "$about"))" \
      centred "$about"
    read -r _ _ top _ < <(extents "$about")
    check "the about window has no title bar (frame top $top px)" [ "$top" -le 3 ]
    shoot about-window
    picture=$scratch/about.png
    import -window "$about" "$picture" 2>/dev/null || true
    w=$(client_width "$about")
    h=$(client_height "$about")
    corner=$(pixel_gray "$picture" 0 0)
    border_same() {
      local p
      for p in "$((w - 1)) 0" "0 $((h - 1))" "$((w / 2)) $((h - 1))" "$((w - 1)) $((h / 2))"; do
        # shellcheck disable=SC2086
        [ "$(pixel_gray "$picture" $p)" = "$corner" ] || return 1
      done
    }
    check "the about window has a thin dark border all round (corner grey ${corner:-?})" \
      eval '[ "${corner:-255}" -lt 128 ] && border_same'
    # A press and a release on "Vantor" (Label2, 2280,480 twips) are no click on the window.
    xdotool mousemove $(($(client_x "$about") + 190)) $(($(client_y "$about") + 50)) click 1
    sleep 0.5
    check "a click on the product name leaves the about window open" has_about "$pid"
    # Near the bottom-right corner: the window's own surface.
    xdotool mousemove $(($(client_x "$about") + w - 10)) $(($(client_y "$about") + h - 10)) mousedown 1
    sleep 0.5
    check "a press alone leaves the about window open" has_about "$pid"
    xdotool mouseup 1
    check "the release completes the click and closes the about window" wait_for 5 not has_about "$pid"
  else
    not_ok "Alt, Right, Right, Enter, Down, Enter opens the about window"
  fi

  # ==== 4. long texts in the result box, for the eye

  activate "$main"
  type_keys '(1'
  xdotool key Return
  sleep 0.5
  shoot result-box-parenthesis-error
  check "the program runs on" running "$pid"
else
  not_ok "the main window 'Vantor' maps"
fi

# ==== 5. the question before a second instance, for the eye; N answers No

if running "$pid"; then
  start_tessel
  second=$tessel_pid
  if wait_for 10 has_window "$second" '请选择'; then
    question=$(window_of "$second" '请选择')
    wait_for 5 centred "$question" || true
    activate "$question"
    shoot question-buttons
    xdotool key n
    check "N answers the question with No: the second start ends" wait_for 5 not_running "$second"
  else
    not_ok "a second start asks '请选择'"
  fi
  stop_tessel "$second"
fi
stop_tessel "$pid"

# ==== 6. the ERROR box, for the eye

rm -f "$settings" "$app/libOrrin.so"
start_tessel
pid=$tessel_pid
if main_window "$pid"; then
  type_keys '1+1'
  xdotool key Return
  if wait_for 10 has_window "$pid" ERROR; then
    box=$(window_of "$pid" ERROR)
    activate "$box"
    shoot error-box
    xdotool key Return
    check "Enter closes the 'ERROR' box" wait_for 5 not has_window "$pid" ERROR
  else
    not_ok "with libOrrin.so missing, 1+1 Enter shows 'ERROR'"
  fi
fi
stop_tessel "$pid"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
