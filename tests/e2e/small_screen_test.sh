#!/usr/bin/env bash
# On a screen smaller than the windows, they open with the top-left corner of their frame on
# the screen, so that the title bar and the menus can be reached; along an axis where a window
# fits it is centred. Screens of 320x240 with and without a window manager, and 1024x600 at
# twice the scale. Every window checked is photographed into the artifacts folder.
#   small_screen_test.sh <Tessel> <libOrrin.so> [folder for logs and screenshots]
# Needs: xvfb openbox xdotool x11-utils imagemagick.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"
take_program_args "$@"
need_tools "xvfb openbox xdotool x11-utils imagemagick" Xvfb openbox xdotool xprop xwininfo import
use_plain_x_env

mkdir -p "$artifacts"
rm -f "$artifacts"/failure-*.png "$artifacts"/window-*.png "$artifacts"/diagnostics.txt
make_scratch
settings=$app/settings.ini
log=$artifacts/tessel.log
: >"$log"

# placed <window>: the frame's top-left corner on the screen, and the frame centred within two
# pixels along each axis where it fits.
placed() {
  local x y w h
  read -r x y w h < <(frame_box "$1")
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] || return 1
  if [ "$w" -le "$root_w" ]; then
    local dx=$((2 * x + w - root_w))
    [ "${dx#-}" -le 4 ] || return 1
  fi
  if [ "$h" -le "$root_h" ]; then
    local dy=$((2 * y + h - root_h))
    [ "${dy#-}" -le 4 ] || return 1
  fi
}
shoot() {
  import -window root "$artifacts/window-$1.png" 2>/dev/null && echo "#   picture: $artifacts/window-$1.png"
}

# screen_case <name> <WxHxD> <window manager: yes|no> [QT_SCALE_FACTOR]
screen_case() {
  local name=$1 wm=$3 scale=${4:-}
  local server_pid wm_pid=
  xvfb_screen=$2
  start_xvfb 200 279 "$artifacts/xvfb-$name.log"
  server_pid=${started[-1]}
  if [ "$wm" = yes ]; then
    start_openbox "$artifacts/openbox-$name.log"
    wm_pid=${started[-1]}
  fi
  read -r root_w root_h < <(xwininfo -root | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w, h }')
  local on="on the ${root_w}x$root_h screen${scale:+ at scale $scale}, window manager: $wm"

  rm -f "$settings"
  if [ -n "$scale" ]; then export QT_SCALE_FACTOR=$scale; else unset QT_SCALE_FACTOR; fi
  start_tessel
  pid=$tessel_pid
  if main_window "$pid"; then
    wait_for 5 placed "$main" || true
    check "$on: the main window's frame starts on the screen (frame $(frame_box "$main"))" \
      placed "$main"
    shoot "$name-main"
    if [ "$wm" = yes ]; then
      activate "$main"
      open_settings
      if wait_for 10 has_window "$pid" '程序选项'; then
        dialog=$(window_of "$pid" '程序选项')
        wait_for 5 placed "$dialog" || true
        check "$on: the settings dialog's frame starts on the screen (frame $(frame_box "$dialog"))" \
          placed "$dialog"
        shoot "$name-settings"
      else
        not_ok "$on: Alt, Right, Enter, Enter opens '程序选项'"
      fi
    fi
  else
    not_ok "$on: the main window 'Vantor' maps"
  fi
  stop_tessel "$pid"
  unset QT_SCALE_FACTOR

  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; fi
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
}

screen_case tiny-bare 320x240x24 no
screen_case tiny 320x240x24 yes
screen_case netbook-scale2 1024x600x24 yes 2
# A screen the windows fit on: still centred.
screen_case netbook 1024x600x24 yes

report
