#!/usr/bin/env bash
# A blind user's session: Tessel under the Orca screen reader (speech-dispatcher and espeak-ng,
# sound into ALSA's null device) on a private X server and session bus, driven by the keyboard
# alone, with one click on the "=" key. Each step checks what Orca said, read from its debug
# log: the value and every error text after the key that asked for them, the boxes' text in
# Orca's review of the window, the compact toggle's state, the strip it brings, and the
# settings dialog's slider by its name and level.
#
#   orca_test.sh <Tessel> <libOrrin.so> [folder for logs]
# Needs: orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng at-spi2-core dbus
# (dbus-run-session), xvfb, openbox, xdotool, x11-utils.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
launcher=/usr/libexec/at-spi-bus-launcher
espeak_module=/usr/lib/speech-dispatcher-modules/sd_espeak-ng

if [ "${1:-}" != --inside ]; then
  take_program_args "$@"
  need_tools "orca speech-dispatcher espeak-ng dbus xvfb openbox xdotool x11-utils" \
    orca speech-dispatcher espeak-ng dbus-run-session Xvfb openbox xdotool xprop xwininfo
  [ -x "$launcher" ] || skip "at-spi2-core is not installed"
  [ -x "$espeak_module" ] || skip "speech-dispatcher-espeak-ng is not installed"
  mkdir -p "$artifacts"
  # Nothing of the caller's desktop: its bus, its reader, its settings.
  exec env -i PATH="$PATH" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    dbus-run-session -- bash "$0" --inside "$tessel_bin" "$orrin_lib" "$artifacts"
fi
shift
take_program_args "$@"
export QT_QPA_PLATFORM=xcb
rm -f "$artifacts"/failure-*.png "$artifacts"/diagnostics.txt "$artifacts"/orca-debug.log
make_scratch
export XDG_CONFIG_HOME=$scratch/config
mkdir -p "$XDG_CONFIG_HOME" "$scratch/orca-prefs" "$scratch/speechd"
log=$artifacts/tessel-orca.log
: >"$log"
orca_log=$scratch/orca-debug.log
on_failure() {
  diagnose "$1"
  cp "$orca_log" "$artifacts/orca-debug.log" 2>/dev/null || true
}

start_xvfb 280 339 "$scratch/xvfb.log"
"$launcher" --launch-immediately >"$scratch/bus.log" 2>&1 &
started+=("$!")
start_openbox "$scratch/openbox.log"

# Speech goes nowhere: what was said is read from Orca's log.
cp -r /etc/speech-dispatcher "$XDG_CONFIG_HOME/speech-dispatcher"
sed -i 's/^# *AudioOutputMethod .*/AudioOutputMethod "alsa"/' \
  "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$HOME/.asoundrc"
speech-dispatcher -s -t 0 -L "$scratch/speechd" -C "$XDG_CONFIG_HOME/speech-dispatcher" \
  >"$scratch/speechd.out" 2>&1 &
started+=("$!")

/usr/bin/python3 "$here/orca_launch.py" -u "$scratch/orca-prefs" --debug-file "$orca_log" \
  >"$scratch/orca.out" 2>&1 &
started+=("$!")
orca_up() { grep -qa "SPEECH OUTPUT: 'Screen reader on" "$orca_log" 2>/dev/null; }
if ! wait_for 30 orca_up; then
  not_ok "Orca starts and speaks"
  exit 1
fi
echo "# display $DISPLAY, scratch $scratch"

# --- what Orca said

mark=0
set_mark() { mark=$(stat -c %s "$orca_log"); }
# Every utterance since the mark, one a line.
spoken() {
  tail -c +$((mark + 1)) "$orca_log" | grep -a "SPEECH OUTPUT:" |
    sed -E "s/^[0-9:.]+ - SPEECH OUTPUT: //; s/\{'established'.*\}\$//; s/\[\{'established'.*\$//"
}
said() { spoken | grep -qF -- "$1"; }
times_said() { spoken | grep -cF -- "$1" || true; }
keys() { xdotool key --delay 120 "$@"; }
# settle: the speech that follows a step has ended.
settle() { sleep 1.5; }
heard() { echo "#   heard: $(spoken | tr '\n' ' ')"; }

# hear <what> <text> <keys...>: after the keys Orca says the text.
hear() {
  local what=$1 text=$2
  shift 2
  set_mark
  keys "$@"
  wait_for 8 said "$text" || true
  settle
  heard
  check "$what: Orca says \"$text\"" said "$text"
}

# hear_once <what> <text> <action...>: after the action Orca says the text once.
hear_once() {
  local what=$1 text=$2
  shift 2
  set_mark
  "$@"
  wait_for 8 said "$text" || true
  settle
  heard
  check "$what: Orca says \"$text\" once (said $(times_said "$text") times)" \
    test "$(times_said "$text")" -eq 1
}

printf '[settings]\ntransparent=0\ntransparent_deep=0\nstate_smallfrm=0\n' >"$app/settings.ini"
set_mark
start_tessel
if ! main_window "$tessel_pid"; then
  not_ok "the main window opens"
  exit 1
fi
wait_for 8 said "Vantor" || true
settle
heard
# The window holds the focus itself at first, so a stray Space presses nothing.
check "the window opens and Orca names it" said "Vantor frame"
check "no control holds the focus at first" not said "缩小窗口"

# --- answers, whatever has the focus (the window here)

keys 1 2 plus 3 asterisk 4
hear_once "12+3*4, Enter" "24" keys Return

# Orca's review of the window, line by line from the top: the boxes read by their text.
set_mark
keys KP_Up
for _ in $(seq 9); do
  keys KP_Prior
  sleep 0.4
done
settle
heard
check "the review reads the expression box: 12+3*4" said "12+3*4"
check "the review reads the operand box: 4" said "'4'"
check "the review reads the result box: 24" said "24"

keys Escape
keys 7 slash 0
hear_once "7/0, Enter" "除数不能为零，请检查。" keys Return
keys Escape
keys parenleft 1 plus 2
hear_once "(1+2, Enter" "左右括号数目不匹配，请检查。" keys Return
keys Escape
keys 1 plus plus 2
hear_once "1++2, =" "运算符操作数不匹配，请检查。" keys equal
keys Escape
keys 6 asterisk 7
sleep 0.5
# The "=" key: Frame1 at 3360,0 in Picture1 at 120,840; the key at 1440,2760, 500 twips square;
# below a menu bar of about 18 pixels.
equals_x=$(((120 + 3360 + 1440 + 250) / 15))
equals_y=$((18 + (840 + 2760 + 250) / 15))
hear_once "6*7, a click on =" "42" click "$main" "$equals_x" "$equals_y"

# --- Tab through the window; the compact toggle and the strip it brings

hear "Shift+Tab goes round to the last key" "加" shift+Tab
hear "Tab comes back to the compact toggle" "缩小窗口" Tab
hear "Space checks it, and Orca hears it checked" "checked" space
check "and not \"not checked\"" not said "not checked"
hear "Tab reaches the strip's operand box" "当前操作" Tab
hear "Tab reaches the strip's result box, read with its text" "42" Tab
hear "Shift+Tab goes back to the toggle" "缩小窗口" shift+Tab shift+Tab
hear "Space unchecks it" "not checked" space
hear "Tab reaches the operand box" "当前操作数值" Tab
hear "Tab reaches the result box" "结果" Tab
hear "Tab reaches the keypad's first key" "左括号" Tab
hear "Tab goes on to the next key" "右括号" Tab

# --- the settings dialog: the slider by its name and its level

hear "Alt opens the menu bar" "编辑" alt
hear "Right reaches 选项" "选项" Right
hear "Down reaches 程序设置" "程序设置" Down
hear "Enter opens the dialog" "程序选项" Return
hear "Tab reaches the transparency box" "是否启用自定义的窗体透明度。" Tab
hear "Space ticks it" "checked" space
hear "Tab reaches the slider by its name" "透明度 scroll bar 0" Tab
check "the slider is not named by the label beside it" not said "当前值"
hear "Five steps right: level 5" "5" Right Right Right Right Right
hear "where am I: level 5 is 5 percent" "5 percent" KP_Enter

echo "# $passed passed, $failed failed"
[ "$failed" -eq 0 ]
