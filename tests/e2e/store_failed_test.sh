#!/usr/bin/env bash
# OK in the settings dialog when the settings cannot be stored (a folder stands at settings.ini
# beside a portable copy): a box says so above the dialog and the always-on-top main window,
# closes with Enter, and the settings chosen stay in force.
#
#   store_failed_test.sh <Tessel> <libOrrin.so> [folder for logs and screenshots]
# Needs: xvfb openbox xdotool x11-utils; imagemagick for screenshots on failure.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"
take_program_args "$@"
need_tools "xvfb openbox xdotool x11-utils" Xvfb openbox xdotool xprop xwininfo
use_plain_x_env

mkdir -p "$artifacts"
rm -f "$artifacts"/failure-*.png "$artifacts"/diagnostics.txt
make_scratch
settings=$app/settings.ini
mkdir "$settings"
log=$artifacts/tessel.log
: >"$log"

start_xvfb 280 359 "$artifacts/xvfb.log"
start_openbox "$artifacts/openbox.log"
echo "# display $DISPLAY, scratch $scratch"

start_tessel
pid=$tessel_pid
if main_window "$pid"; then
  # 选项 > 程序设置, then the compact option, then OK; in twips as the dialog lays them out.
  open_settings_by_click "$main"
  if wait_for 10 has_window "$pid" '程序选项'; then
    dialog=$(window_of "$pid" '程序选项')
    click "$dialog" 50 80
    click "$dialog" 184 320
    sleep 0.5
    # The box has the dialog's title too: the newest window of that name that is not the dialog.
    box=
    find_box() {
      box=$(xdotool search --all --onlyvisible --pid "$pid" --name '^程序选项$' 2>/dev/null |
        grep -vx "$dialog" | tail -n 1 | grep .)
    }
    if wait_for 10 find_box && find_box; then
      ok "OK over a settings.ini that is a folder says that nothing was stored"
      check "the box is on top of the main window" above_or_transient_for "$box" "$main"
      if command -v import >/dev/null; then import -window root "$artifacts/store-failed.png" || true; fi
      check "the box has the focus" wait_for 3 is_active "$box"
      xdotool key Return
      check "Enter closes the box" wait_for 5 not has_window "$pid" '程序选项'
      wait_for 5 outer_height_is "$main" 133 || true
      check "the compact layout chosen is in force all the same (outer height $(outer_height "$main"))" \
        outer_height_is "$main" 133
      check "the folder at settings.ini is left as it was" test -d "$settings"
      check "the program runs on" running "$pid"
    else
      not_ok "OK over a settings.ini that is a folder says that nothing was stored"
    fi
  else
    not_ok "选项 > 程序设置 opens '程序选项'"
  fi
else
  not_ok "the main window 'Vantor' maps"
fi
stop_tessel "$pid"

report
