#!/usr/bin/env bash
# Started where its window system cannot be reached: the program must say so and end with a
# plain failure status, never abort on a signal; scripts/run.sh must say so in one line before
# it builds anything.
#   no_platform_test.sh <Tessel> <libOrrin.so> <source folder>
set -uo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 <Tessel> <libOrrin.so> <source folder>" >&2
  exit 2
fi
tessel_bin=$(readlink -f "$1")
orrin_lib=$(readlink -f "$2")
source_dir=$(readlink -f "$3")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime LC_ALL=C.UTF-8 NO_AT_BRIDGE=1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$scratch/app"
chmod 700 "$HOME" "$XDG_RUNTIME_DIR"
cp "$tessel_bin" "$scratch/app/Tessel"
cp "$orrin_lib" "$scratch/app/libOrrin.so"
ulimit -c 0

failed=0
# case <what> <pattern the message must hold> <env arguments...>
case_() {
  local what=$1 pattern=$2
  shift 2
  local status
  (cd "$scratch/app" && exec env -u WAYLAND_DISPLAY -u DISPLAY -u QT_QPA_PLATFORM "$@" \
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
