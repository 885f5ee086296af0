#!/usr/bin/env bash
# Drives the built program under a private X server the way a person would: keys, mouse clicks,
# the clipboard and the window manager's view of its windows. Nothing inside the program is
# looked at.
#   window_test.sh <Tessel> <libOrrin.so> [folder for logs and screenshots]
# Needs: xvfb openbox xdotool xclip x11-utils; imagemagick for screenshots on failure.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"
take_program_args "$@"
need_tools "xvfb openbox xdotool xclip x11-utils" Xvfb openbox xdotool xclip xprop xwininfo
use_plain_x_env

start_session 120 199


# ==== 1. typing, evaluating and copying; no settings file

rm -f "$settings"
start_tessel
first=$tessel_pid
if main_window "$first"; then
  ok "the main window 'Vantor' maps"
  check "the main window is always on top (_NET_WM_STATE_ABOVE)" wait_for 5 is_above "$main"
  check "without settings.ini the window has no _NET_WM_WINDOW_OPACITY" no_opacity "$main"

  type_keys '12+3*4'
  xdotool key Return
  got=$(copy ctrl+x)
  check "12+3*4 Enter, Ctrl+X copies the result \"24\" (got \"$got\")" [ "$got" = 24 ]
  got=$(copy ctrl+c)
  check "Ctrl+C copies the expression \"12+3*4\" (got \"$got\")" [ "$got" = '12+3*4' ]
  xdotool key Escape
  got=$(copy ctrl+c)
  check "Escape clears: Ctrl+C then copies empty text (got \"$got\")" [ "$got" = '' ]
  got=$(copy ctrl+x)
  check "Escape clears the result too: Ctrl+X copies empty text (got \"$got\")" [ "$got" = '' ]
  type_keys '7/0'
  xdotool key Return
  got=$(copy ctrl+x)
  check "7/0 Enter, Ctrl+X copies the division-by-zero text (got \"$got\")" \
    [ "$got" = '除数不能为零，请检查。' ]
  check "the program still runs after the copies" running "$first"

  # The compact toggle right of the expression box: 6020,180 twips in the area under the
  # menu bar, 25 px square; the menu bar is about 20 px high, so y 43 hits it for any bar
  # height from 7 to 32 px.
  echo "# outer height at start: $(outer_height "$main") px"
  click "$main" 413 43
  wait_for 5 outer_height_is "$main" 133 || true
  check "a click on the compact toggle gives the outer height 2000 twips = 133 px (got $(outer_height "$main"))" \
    outer_height_is "$main" 133
  click "$main" 413 43
  wait_for 5 outer_height_is "$main" 349 || true
  check "a second click gives the full outer height 5235 twips = 349 px (got $(outer_height "$main"))" \
    outer_height_is "$main" 349
else
  not_ok "the main window 'Vantor' maps"
fi

# ==== 2. a second start while one runs, and after the first was killed

if running "$first"; then
  start_tessel
  second=$tessel_pid
  if wait_for 10 has_window "$second" '请选择'; then
    ok "a second start asks '请选择'"
    question=$(window_of "$second" '请选择')
    check "the question is on top (_NET_WM_STATE_ABOVE)" is_above "$question"
    check "the second start shows no main window while it asks" not has_window "$second" Vantor
    xdotool windowactivate --sync "$question" >/dev/null 2>&1 || true
    wait_for 3 is_active "$question" || true
    # Esc answers a Yes/No box with No.
    xdotool key Escape
    if wait_for 5 not_running "$second"; then
      status=0
      wait "$second" || status=$?
      check "answering No ends the second start (exit status $status)" [ "$status" = 0 ]
    else
      not_ok "answering No ends the second start within 5 s"
    fi
    check "the first instance runs on" running "$first"
  else
    not_ok "a second start asks '请选择'"
  fi
  stop_tessel "$second"

  kill -KILL "$first"
  wait "$first" 2>/dev/null || true
  start_tessel
  third=$tessel_pid
  if main_window "$third"; then
    check "after the first instance was killed a new start asks nothing" not has_window "$third" '请选择'
  else
    not_ok "after the first instance was killed a new start maps its main window at once"
  fi
  stop_tessel "$third"
fi
stop_tessel "$first"

# ==== 3. the library file missing at the first evaluation, then put back

rm -f "$settings" "$app/libOrrin.so"
start_tessel
pid=$tessel_pid
if main_window "$pid"; then
  type_keys '1+1'
  xdotool key Return
  if wait_for 10 has_window "$pid" ERROR; then
    ok "with libOrrin.so missing, 1+1 Enter shows a message box 'ERROR'"
    box=$(window_of "$pid" ERROR)
    check "the 'ERROR' box is on top of the main window" above_or_transient_for "$box" "$main"
    xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
    wait_for 3 is_active "$box" || true
    xdotool key Return
    check "Enter closes the 'ERROR' box" wait_for 5 not has_window "$pid" ERROR
  else
    not_ok "with libOrrin.so missing, 1+1 Enter shows a message box 'ERROR'"
  fi
  check "the program runs on after the error" running "$pid"
  cp "$orrin_lib" "$app/libOrrin.so"
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  wait_for 3 is_active "$main" || true
  xdotool key Return
  got=$(copy ctrl+x)
  check "with the library back, Enter on the kept 1+1 gives \"2\" (got \"$got\")" [ "$got" = 2 ]
else
  not_ok "the main window maps without libOrrin.so"
  cp "$orrin_lib" "$app/libOrrin.so"
fi
stop_tessel "$pid"

# ==== 4. settings written beforehand: transparent, level 40, compact; closing

printf '[settings]\r\ntransparent=1\r\ntransparent_deep=40\r\nstate_smallfrm=1\r\n' >"$settings"
cp "$settings" "$scratch/settings.before"
start_tessel
pid=$tessel_pid
if main_window "$pid"; then
  ok "the main window maps with transparent=1, transparent_deep=40, state_smallfrm=1"
  wait_for 5 outer_height_is "$main" 133 || true
  check "it starts compact: outer height 133 px (got $(outer_height "$main"))" \
    outer_height_is "$main" 133
  wait_for 5 opacity_is "$main" 0x99999999 || true
  check "its opacity is alpha 153 of 255: _NET_WM_WINDOW_OPACITY 0x99999999 (got $(opacity_value "$main"))" \
    opacity_is "$main" 0x99999999
  check "it is always on top" is_above "$main"
  type_keys '12+3'
  xdotool key Return
  got=$(copy ctrl+x)
  check "the keyboard works in the compact layout: 12+3 Enter gives \"15\" (got \"$got\")" [ "$got" = 15 ]

  # Alt+F4 is openbox's close binding; it sends WM_DELETE_WINDOW.
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  wait_for 3 is_active "$main" || true
  xdotool key alt+F4
  if wait_for 2 not_running "$pid"; then
    status=0
    wait "$pid" || status=$?
    check "closing the main window ends the program with exit status 0 (got $status)" [ "$status" = 0 ]
  else
    not_ok "closing the main window ends the program within 2 s"
  fi
  check "closing leaves settings.ini unchanged" cmp -s "$settings" "$scratch/settings.before"
else
  not_ok "the main window maps with transparent=1, transparent_deep=40, state_smallfrm=1"
fi
stop_tessel "$pid"


# ==== 5. the settings dialog, as a user works it

rm -f "$settings"
start_tessel
pid=$tessel_pid
if main_window "$pid"; then
  open_settings_by_click "$main"
  if wait_for 10 has_window "$pid" '程序选项'; then
    ok "选项 > 程序设置 opens the dialog '程序选项'"
    dialog=$(window_of "$pid" '程序选项')
    check "the dialog is on top of the main window" above_or_transient_for "$dialog" "$main"
    # In twips: the compact option at 600,1080, the transparency box at 600,2520, the slider
    # at 600,3240 (3855 wide), OK at 2160,4560 (1215 x 495); 15 twips to a pixel.
    click "$dialog" 50 80
    click "$dialog" 48 176
    # Eight clicks on the slider's track right of its thumb: 8 page steps of 5, level 40.
    for _ in 1 2 3 4 5 6 7 8; do
      click "$dialog" 275 228
      sleep 0.05
    done
    wait_for 5 opacity_is "$main" 0x99999999 || true
    check "level 40 previews on the main window: opacity 0x99999999 (got $(opacity_value "$main"))" \
      opacity_is "$main" 0x99999999
    click "$dialog" 184 320
    check "OK closes the dialog" wait_for 5 not has_window "$pid" '程序选项'
    check "OK writes settings.ini" wait_for 5 test -f "$settings"
    if [ -f "$settings" ]; then
      sed 's/^/#   settings.ini: /' "$settings"
      check "settings.ini holds [settings] transparent=1, transparent_deep=40, state_smallfrm=1" \
        settings_hold '[settings]' transparent=1 transparent_deep=40 state_smallfrm=1
    fi
    check "the program runs on after OK" running "$pid"
    if running "$pid"; then
      wait_for 5 outer_height_is "$main" 133 || true
      check "OK applies the compact layout: outer height 133 px (got $(outer_height "$main"))" \
        outer_height_is "$main" 133
      check "the main window stays at opacity 0x99999999 after OK (got $(opacity_value "$main"))" \
        opacity_is "$main" 0x99999999
      check "the main window is on top again after the dialog" is_above "$main"
    fi
  else
    not_ok "选项 > 程序设置 opens the dialog '程序选项'"
  fi
else
  not_ok "the main window maps for the settings dialog"
fi
stop_tessel "$pid"

report
