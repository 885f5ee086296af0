#!/usr/bin/env bash
# What a person sees of the program's windows under a real window manager: where each window
# opens, its outer size and border, the settings dialog worked by the keyboard alone, and the
# about window's click. Driven from outside with keys and the mouse; nothing inside the program
# is looked at. Every window touched is photographed into the artifacts folder.
#   visible_test.sh <Tessel> <libOrrin.so> [folder for logs and screenshots]
# Needs: xvfb openbox xdotool x11-utils imagemagick.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"
take_program_args "$@"
need_tools "xvfb openbox xdotool x11-utils imagemagick" Xvfb openbox xdotool xprop xwininfo import convert
use_plain_x_env

start_session 200 279
rm -f "$artifacts"/window-*.png

# --- placement and pictures

read -r root_w root_h < <(xwininfo -root | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w, h }')

# extents <window>: left right top bottom of the frame the window manager put around it.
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

report
