#!/usr/bin/env bash
# On a Wayland desktop (weston, headless, with XWayland) Tessel runs through XWayland unless the
# user names a platform: it shows up as an X window, above the X window started before it, and
# evaluates what is typed. With QT_QPA_PLATFORM=wayland it runs natively, and no X window appears.
#   wayland_test.sh <Tessel> <libOrrin.so> [folder for logs and screenshots]
# Needs: weston xwayland qt6-wayland xdotool x11-utils imagemagick; exit 77 (skipped) when one is missing.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"
tessel_bin=$(readlink -f "$1")
orrin_lib=$(readlink -f "$2")
artifacts=${3:-$PWD/wayland-artifacts}

for tool in weston:weston Xwayland:xwayland xdotool:xdotool xwininfo:x11-utils xmessage:x11-utils \
            import:imagemagick compare:imagemagick; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    skip "${tool%%:*} is not installed (Debian package ${tool#*:})"
  fi
done
# The point is that Tessel picks XWayland although Qt's Wayland platform is there to take.
if [ "$(dpkg-query -W -f='${Status}' qt6-wayland 2>/dev/null)" != "install ok installed" ]; then
  skip "Qt's Wayland platform is not installed (Debian package qt6-wayland)"
fi

export LC_ALL=C.UTF-8 LANG=C.UTF-8 NO_AT_BRIDGE=1
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
# What a Wayland desktop session sets; Qt then prefers its Wayland platform.
export XDG_SESSION_TYPE=wayland
mkdir -p "$artifacts"
make_scratch

# Plain words here, not TAP lines.
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

socket=tessel-test-$$
rm -f "$artifacts/weston.log"
weston --backend=headless-backend.so --xwayland --socket="$socket" --width=1024 --height=768 \
  --log="$artifacts/weston.log" >/dev/null 2>&1 &
started+=($!)
# weston takes the first free X display number and says which.
x_display() { sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$artifacts/weston.log" 2>/dev/null | tail -1; }
has_x_display() { [ -n "$(x_display)" ]; }
if ! wait_for 10 has_x_display; then
  echo "FAIL: weston did not start XWayland"; cat "$artifacts/weston.log"; exit 1
fi
export WAYLAND_DISPLAY=$socket DISPLAY
DISPLAY=$(x_display)
echo "weston on $WAYLAND_DISPLAY, XWayland on $DISPLAY"

vantor_window() { xdotool search --onlyvisible --name '^Vantor$' 2>/dev/null | head -1; }
has_vantor_window() { [ -n "$(vantor_window)" ]; }
other_window() { xdotool search --onlyvisible --classname '^other$' 2>/dev/null | head -1; }
has_other_window() { [ -n "$(other_window)" ]; }
# The window manager's frame around a client window: its ancestor just below the root.
frame_of() {
  local window=$1 parent
  while parent=$(xwininfo -id "$window" -tree | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p') &&
        [ -n "$parent" ] && [ "$(xwininfo -id "$parent" -tree | grep -c 'Parent window id: 0x0 ')" -eq 0 ]; do
    window=$parent
  done
  printf '0x%x\n' "$window"
}
# above <window> <other window>: xwininfo lists the root's children topmost first.
above() {
  local order mine theirs
  order=$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p')
  mine=$(grep -nx "$(frame_of "$1")" <<<"$order" | cut -d: -f1)
  theirs=$(grep -nx "$(frame_of "$2")" <<<"$order" | cut -d: -f1)
  [ -n "$mine" ] && [ -n "$theirs" ] && [ "$mine" -lt "$theirs" ]
}
# The result box of the full layout, as pixels.
result_box() { import -window "$1" -crop 160x24+28+263 +repage "$2" 2>/dev/null; }
same_picture() { compare -metric AE "$1" "$2" null: 2>/dev/null; }

# Another X program's window first, so that "on top" has something to be above.
xmessage -name other -geometry 400x300+0+0 'another window' >/dev/null 2>&1 &
started+=($!)
check "another X program's window appears" wait_for 10 has_other_window
other=$(other_window)

(cd "$app" && exec ./Tessel) >"$artifacts/tessel.log" 2>&1 &
tessel=$!
started+=($tessel)
check "Tessel starts on XWayland although Qt's Wayland platform is installed" wait_for 15 has_vantor_window
main=$(vantor_window)
if [ -n "$main" ]; then
  check "the window is above the X window started before it" above "$main" "$other"
  # Headless weston has no seat: nothing can focus a window and XTEST input ends XWayland, so
  # the keys are sent to the window itself. The main window reads every key it is sent.
  sleep 0.5
  result_box "$main" "$scratch/empty.png"
  xdotool type --window "$main" --delay 60 '12+3*4' 2>/dev/null
  sleep 0.5
  result_box "$main" "$scratch/typed.png"
  check "typing 12+3*4 leaves the result box empty" same_picture "$scratch/empty.png" "$scratch/typed.png"
  xdotool type --window "$main" --delay 60 '=' 2>/dev/null
  sleep 0.5
  result_box "$main" "$scratch/result.png"
  check "= puts a result into the result box" not same_picture "$scratch/empty.png" "$scratch/result.png"
  import -window "$main" "$artifacts/xwayland.png" 2>/dev/null || true
fi
kill "$tessel" 2>/dev/null
wait "$tessel" 2>/dev/null

# A platform the user names is used as it is.
(cd "$app" && QT_QPA_PLATFORM=wayland exec ./Tessel) >"$artifacts/tessel-wayland.log" 2>&1 &
native=$!
started+=($native)
sleep 3
check "with QT_QPA_PLATFORM=wayland it runs on Wayland itself" kill -0 "$native"
check "... and shows no X window" not has_vantor_window

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; logs in $artifacts"
  cat "$artifacts/tessel.log"
  exit 1
fi
echo "all checks passed"
