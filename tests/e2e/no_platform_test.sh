#!/usr/bin/env bash
# Started where its window system cannot be reached: the program must say so and end with a
# plain failure status, never abort on a signal; scripts/run.sh must say so in one line before
# it builds anything.
#   no_platform_test.sh <Tessel> <libOrrin.so> <source folder>
set -uo pipefail

[ $# -ge 3 ] || { echo "usage: $0 <Tessel> <libOrrin.so> <source folder>" >&2; exit 2; }
source "$(dirname "$0")/e2e_lib.sh"
take_program_args "$1" "$2"
source_dir=$(readlink -f "$3")

make_scratch
export LC_ALL=C.UTF-8 NO_AT_BRIDGE=1
ulimit -c 0

# case <what> <pattern the message must hold> <env arguments...>
case_() {
  local what=$1 pattern=$2
  shift 2
  local status
  (cd "$app" && exec env -u WAYLAND_DISPLAY -u DISPLAY -u QT_QPA_PLATFORM "$@" \
    timeout 30 ./Tessel) >"$scratch/out" 2>&1
  status=$?
  if [ "$status" -eq 1 ] && grep -qi -- "$pattern" "$scratch/out"; then
    echo "ok - $what"
  else
    failed=$((failed + 1))
    echo "not ok - $what: status $status (1 wanted), output:"
    sed 's/^/#   /' "$scratch/out"
  fi
}

case_ "Wayland named, no Wayland running" wayland QT_QPA_PLATFORM=wayland
case_ "Wayland named, no Wayland running, an X display there" wayland QT_QPA_PLATFORM=wayland \
  DISPLAY=:9999
case_ "no display and no platform named" "platform plugin"

out=$(cd / && env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY bash "$source_dir/scripts/run.sh" 2>&1)
status=$?
lines=$(printf '%s\n' "$out" | wc -l)
if [ "$status" -ne 0 ] && [ "$lines" -eq 1 ] && [[ $out == *DISPLAY* ]]; then
  echo "ok - scripts/run.sh without a display says one line and fails"
else
  failed=$((failed + 1))
  echo "not ok - scripts/run.sh without a display: status $status, $lines lines: $out"
fi

[ "$failed" -eq 0 ] || { echo "# $failed failed"; exit 1; }
echo "# all passed"
