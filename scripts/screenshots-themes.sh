#!/usr/bin/env bash
# Pictures of the main window on a dark desktop (qt6ct's "darker" scheme) and at twice the
# scale, full and compact, into docs/. Needs Xvfb, openbox, xdotool, ImageMagick and qt6ct.
#   scripts/screenshots-themes.sh [build folder]   (default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/default}/bin
out=docs
mkdir -p "$out"
scratch=$(mktemp -d)
display=:$((200 + RANDOM % 50))
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$scratch"; }
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
export DISPLAY=$display HOME=$scratch XDG_RUNTIME_DIR=$scratch XDG_CONFIG_HOME=$scratch/config
sleep 1
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1
cp "$bin/Tessel" "$bin/libOrrin.so" "$scratch/"
mkdir -p "$XDG_CONFIG_HOME/qt6ct"
printf '[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\nstyle=Fusion\n' \
  > "$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"

# shoot FILE COMPACT(0|1) KEYS [VAR=value...]: one run of the program, one picture.
shoot() {
  local file=$1 compact=$2 keys=$3
  shift 3
  printf '[settings]\ntransparent=0\ntransparent_deep=0\nstate_smallfrm=%s\n' "$compact" \
    > "$scratch/settings.ini"
  (cd "$scratch" && exec env "$@" ./Tessel) >/dev/null 2>&1 &
  local pid=$!
  sleep 2
  # Another Tessel running anywhere on this machine brings up the "another instance" question.
  if xdotool search --onlyvisible --pid "$pid" --name '^请选择$' >/dev/null 2>&1; then
    xdotool key Return
  fi
  local main
  main=$(xdotool search --sync --onlyvisible --pid "$pid" --name '^Vantor$' | head -1)
  xdotool type --delay 80 "$keys"
  sleep 0.5
  import -frame -window "$main" "$out/$file"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

if [ -e /usr/share/qt6ct/colors/darker.conf ]; then
  shoot tessel-dark.png 0 '12+3*4=' QT_QPA_PLATFORMTHEME=qt6ct
  shoot tessel-dark-compact.png 1 '7/0=' QT_QPA_PLATFORMTHEME=qt6ct
else
  echo "qt6ct is not installed: no dark pictures" >&2
fi
shoot tessel-scale2.png 0 '10/3=' QT_SCALE_FACTOR=2
shoot tessel-scale2-compact.png 1 '10/3=' QT_SCALE_FACTOR=2
echo "screenshots in $out/"
