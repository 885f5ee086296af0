#!/usr/bin/env bash
# Start-up time, resident memory and key-to-result time of the built program, under a private
# X server and window manager. Method and figures: README.md beside this script.
#   startup_bench.sh [-n runs] <Tessel> [libOrrin.so]
# Needs: xvfb openbox xdotool xclip x11-utils. Optional: linux-perf (exact key-to-result time
# through uprobes, as root), speedcrunch and galculator (start-up compared).
set -euo pipefail

runs=7
while getopts "n:" option; do
  case $option in
    n) runs=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ]; then
  echo "usage: $0 [-n runs] <Tessel> [libOrrin.so]" >&2
  exit 2
fi
tessel_bin=$(readlink -f "$1")
orrin_lib=$(readlink -f "${2:-$(dirname "$tessel_bin")/libOrrin.so}")
# The yardstick, built beside Tessel from bare_window.cpp (target tessel_bare_window).
bare_bin=$(dirname "$tessel_bin")/tessel_bare_window

for tool in Xvfb openbox xdotool xclip xprop xev stdbuf; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (xvfb openbox xdotool xclip x11-utils)" >&2; exit 2; }
done

export LC_ALL=C.UTF-8 LANG=C.UTF-8 NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

scratch=$(mktemp -d)
app=$scratch/app
mkdir -p "$app"
cp "$tessel_bin" "$app/Tessel"
cp "$orrin_lib" "$app/libOrrin.so"
[ -x "$bare_bin" ] && cp "$bare_bin" "$app/bare_window"
probe_group=tessel_bench_$$

started=()
cleanup() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
  done
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    wait "${started[i]}" 2>/dev/null || true
  done
  if [ -n "${probes_added:-}" ]; then perf probe -q -d "$probe_group:*" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Microseconds since the epoch, from bash itself: no process is started to read the clock.
now_us() { local t=$EPOCHREALTIME; echo "${t/./}"; }

wait_for() {
  local seconds=$1
  shift
  local deadline=$(($(now_us) + seconds * 1000000))
  while ! "$@" >/dev/null 2>&1; do
    [ "$(now_us)" -lt "$deadline" ] || return 1
    sleep 0.01
  done
}

running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "${state:0:1}" != Z ]
}
not_running() { ! running "$1"; }

stop() {
  running "$1" && kill "$1" 2>/dev/null
  wait_for 3 not_running "$1" || kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# median of the numbers on stdin
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minmax() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }

# --- X server, window manager

display=
for n in $(seq 140 219); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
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
[ -n "$display" ] || { echo "could not start Xvfb" >&2; exit 1; }
export DISPLAY=$display
HOME=$scratch/wm-home openbox >/dev/null 2>&1 &
started+=("$!")
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 10 wm_ready || { echo "openbox did not start" >&2; exit 1; }

# Every window the window manager maps at the top level is a MapNotify on the root window's
# substructure; a reader stamps each one with the clock as it arrives.
mkfifo "$scratch/xev.fifo"
stamps=$scratch/map-stamps
: >"$stamps"
stdbuf -oL xev -root -event substructure >"$scratch/xev.fifo" 2>/dev/null &
started+=("$!")
(
  while IFS= read -r line; do
    case $line in MapNotify*) printf '%s\n' "${EPOCHREALTIME/./}" >>"$stamps" ;; esac
  done <"$scratch/xev.fifo"
) &
started+=("$!")
sleep 0.5

# --- one start: exec to the first mapped top-level window, then the resident set 2 s later

# fresh_env: a new home and runtime folder, so no start sees another's files or locks.
fresh_env() {
  local d
  d=$(mktemp -d "$scratch/run.XXXXXX")
  mkdir -p "$d/home" "$d/runtime"
  chmod 700 "$d/home" "$d/runtime"
  echo "$d"
}

# measure <name> <command...>: prints "<ms> <VmRSS> <RssAnon> <RssFile> <RssShmem>" (KiB), or
# "fail".
measure() {
  local name=$1
  shift
  local env_dir before t0 pid t_map memory
  env_dir=$(fresh_env)
  before=$(wc -l <"$stamps")
  t0=$(now_us)
  (cd "$app" && HOME=$env_dir/home XDG_RUNTIME_DIR=$env_dir/runtime exec "$@") >>"$scratch/$name.log" 2>&1 &
  pid=$!
  started+=("$pid")
  # A tight poll: it only decides when to look, the stamp itself is taken by the reader.
  local deadline=$(($(now_us) + 30000000))
  while [ "$(wc -l <"$stamps")" -le "$before" ]; do
    if [ "$(now_us)" -gt "$deadline" ] || not_running "$pid"; then
      stop "$pid"
      echo fail
      return
    fi
    sleep 0.002
  done
  t_map=$(sed -n "$((before + 1))p" "$stamps")
  sleep 2
  memory=$(awk '/^(VmRSS|RssAnon|RssFile|RssShmem):/ { m[$1] = $2 }
                END { print m["VmRSS:"] + 0, m["RssAnon:"] + 0, m["RssFile:"] + 0, m["RssShmem:"] + 0 }' \
    "/proc/$pid/status" 2>/dev/null || echo 0 0 0 0)
  stop "$pid"
  awk -v a="$t0" -v b="$t_map" -v m="$memory" 'BEGIN { printf "%.1f %s\n", (b - a) / 1000, m }'
}

programs=(Tessel)
declare -A command_of=([Tessel]="./Tessel")
if [ -x "$app/bare_window" ]; then
  programs+=(bare)
  command_of[bare]=./bare_window
else
  echo "# $bare_bin is missing: no bare window to compare with (build target tessel_bare_window)"
fi
for other in speedcrunch galculator; do
  if command -v "$other" >/dev/null; then
    programs+=("$other")
    command_of[$other]=$(command -v "$other")
  else
    echo "# $other is not installed: not compared (apt-get install -y $other)"
  fi
done

echo "# display $DISPLAY; $runs starts of each program, in turn: ${programs[*]}"
for ((run = 1; run <= runs; run++)); do
  for program in "${programs[@]}"; do
    result=$(measure "$program" "${command_of[$program]}")
    echo "# run $run $program: $result"
    [ "$result" = fail ] || echo "$result" >>"$scratch/start.$program"
  done
done

declare -A start_ms rss_mib
mib() { awk '{ printf "%.1f", $1 / 1024 }'; }
printf '\n%-12s %16s %12s %10s %s %10s\n' program "start ms median" "min-max" "RSS MiB" \
  "(anon file shmem)" "vs Tessel"
for program in "${programs[@]}"; do
  file=$scratch/start.$program
  if [ ! -s "$file" ]; then
    printf '%-12s %16s\n' "$program" "no start seen"
    continue
  fi
  start_ms[$program]=$(cut -d' ' -f1 "$file" | median)
  rss_mib[$program]=$(cut -d' ' -f2 "$file" | median | mib)
  parts="($(cut -d' ' -f3 "$file" | median | mib) $(cut -d' ' -f4 "$file" | median | mib) $(cut -d' ' -f5 "$file" | median | mib))"
  ratio=$(awk -v a="${start_ms[$program]}" -v b="${start_ms[Tessel]:-0}" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }')
  printf '%-12s %16s %12s %10s %-17s %10s\n' "$program" "${start_ms[$program]}" \
    "$(cut -d' ' -f1 "$file" | minmax)" "${rss_mib[$program]}" "$parts" "$ratio"
done

if [ -s "$scratch/start.bare" ] && [ -s "$scratch/start.Tessel" ]; then
  # Each start's own pair, in turn: Tessel's run i against the bare window's run i.
  paste -d' ' "$scratch/start.Tessel" "$scratch/start.bare" | awk '{ print $1 / $6 }' >"$scratch/ratio"
  paste -d' ' "$scratch/start.Tessel" "$scratch/start.bare" | awk '{ print $2 - $7 }' >"$scratch/above"
  printf '\nTessel against the bare window: start %.2fx (median of the pairs, %s), resident +%s MiB (median of the pairs)\n' \
    "$(median <"$scratch/ratio")" "$(minmax <"$scratch/ratio")" "$(median <"$scratch/above" | mib)"
fi

# --- key to result for "=" on 12+3*4

env_dir=$(fresh_env)
(cd "$app" && HOME=$env_dir/home XDG_RUNTIME_DIR=$env_dir/runtime exec ./Tessel) >>"$scratch/Tessel.log" 2>&1 &
pid=$!
started+=("$pid")
has_main() { xdotool search --all --onlyvisible --pid "$pid" --name '^Vantor$'; }
wait_for 10 has_main || { echo "Tessel did not map its window" >&2; exit 1; }
main=$(has_main | head -n 1)
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ]; }
wait_for 3 is_active || true
clipboard() { timeout 30 xclip -o -selection clipboard 2>/dev/null; }
clipboard_is() { [ "$(clipboard)" = "$1" ]; }

xdotool type --delay 60 '12+3*4'
xdotool key Return ctrl+x  # binds the library: later presses are the steady state
wait_for 10 clipboard_is 24 || { echo "Tessel did not show 24 for 12+3*4" >&2; exit 1; }

echo
echo "key to result for \"=\" on 12+3*4, the 50 ms flash excluded:"

# In process, when uprobes are at hand: from the window's key handler being given the
# character to the return of the key's Click handler, whose effect includes the library call
# and the result box's new text.
key_entry=$(nm "$app/Tessel" 2>/dev/null | awk '$3 == "_ZN7frmMain13Form_KeyPressEs" { print $1 }')
click_entry=$(nm "$app/Tessel" 2>/dev/null | awk '$3 == "_ZN7frmMain12cmdkey_ClickEs" { print $1 }')
if command -v perf >/dev/null && [ -n "$key_entry" ] && [ -n "$click_entry" ] &&
  perf probe -q -x "$app/Tessel" -a "$probe_group:key=0x$key_entry key=%si:s16" \
    -a "$probe_group:clicked=0x$click_entry%return" 2>/dev/null; then
  probes_added=1
  perf record -q -e "$probe_group:key" -e "$probe_group:clicked__return" -p "$pid" \
    -o "$scratch/perf.data" >/dev/null 2>&1 &
  perf_pid=$!
  started+=("$perf_pid")
  sleep 1
  presses=40
  for ((i = 0; i < presses; i++)); do
    xdotool key Return
    sleep 0.12
  done
  sleep 0.5
  kill -TERM "$perf_pid" 2>/dev/null || true
  wait "$perf_pid" 2>/dev/null || true
  # key=13 (Enter) opens a pair; the next Click return closes it.
  { perf script -i "$scratch/perf.data" -F time,event,trace 2>/dev/null || true; } |
    awk '/:key:/ { open = ($0 ~ /key=13/); t = $1 + 0; next }
         /:clicked__return:/ && open { printf "%.1f\n", ($1 - t) * 1e6; open = 0 }' >"$scratch/uprobe.us"
  if [ -s "$scratch/uprobe.us" ]; then
    printf '  in process (uprobes, %d presses): median %s us, range %s us\n' \
      "$(wc -l <"$scratch/uprobe.us")" "$(median <"$scratch/uprobe.us")" "$(minmax <"$scratch/uprobe.us")"
    uprobe_median=$(median <"$scratch/uprobe.us")
  else
    echo "  in process (uprobes): no events recorded"
  fi
else
  echo "  in process (uprobes): not available here (needs linux-perf, root and tracefs)"
fi

# From outside, for any machine: the time from sending keys to the program taking the
# clipboard at Ctrl+X, seen as the moment a private owner of the clipboard loses it. Ctrl+X
# follows the key 20 ms later, so it waits out the key's 50 ms flash, which starts only once
# the key's effect is done. Taking the same time for Ctrl+X alone leaves
#   Enter, Ctrl+X  minus  Ctrl+X  minus  50 ms
# = the key's dispatch, its effect and the paint before the flash, plus the sleep's overshoot:
# an upper bound. Enter against "." (a flash and nothing else) is the "=" effect alone.
# round_trip_us <delay ms> <keys...>
round_trip_us() {
  local delay=$1 owner sender t0 t1
  shift
  printf 'sentinel' | xclip -quiet -i -selection clipboard >/dev/null 2>&1 &
  owner=$!
  started+=("$owner")
  wait_for 5 clipboard_is sentinel || return 1
  t0=$(now_us)
  xdotool key --delay "$delay" "$@" &
  sender=$!
  wait "$owner" 2>/dev/null || true
  t1=$(now_us)
  wait "$sender" 2>/dev/null || true
  wait_for 10 clipboard_is 24 || return 1
  echo $((t1 - t0))
}
rounds=21
for ((i = 0; i < rounds; i++)); do
  round_trip_us 0 ctrl+x >>"$scratch/rtt.copy"
  round_trip_us 20 Return ctrl+x >>"$scratch/rtt.equals"
  round_trip_us 20 period ctrl+x >>"$scratch/rtt.point"
done
copy=$(median <"$scratch/rtt.copy")
equals=$(median <"$scratch/rtt.equals")
point=$(median <"$scratch/rtt.point")
per_key=$(awk -v c="$copy" -v e="$equals" 'BEGIN { printf "%.0f", e - c - 50000 }')
printf '  from outside (%d rounds, medians): Ctrl+X alone %s us, Enter+Ctrl+X %s us, "."+Ctrl+X %s us\n' \
  "$rounds" "$copy" "$equals" "$point"
printf '  so key to result <= %s us (dispatch, effect, paint, sleep overshoot); "=" beyond "." %s us\n' \
  "$per_key" "$((equals - point))"
stop "$pid"

echo
verdict() { if awk -v v="$1" -v g="$2" 'BEGIN { exit !(v + 0 <= g + 0) }'; then echo met; else echo "NOT met"; fi; }
echo "goals: start <= 100 ms: ${start_ms[Tessel]:-?} ms, $(verdict "${start_ms[Tessel]:-1e9}" 100)"
echo "       resident <= 35 MiB: ${rss_mib[Tessel]:-?} MiB, $(verdict "${rss_mib[Tessel]:-1e9}" 35)"
key_figure=${uprobe_median:-$per_key}
echo "       key to result < 1 ms: $key_figure us, $(verdict "$key_figure" 999.9)"
