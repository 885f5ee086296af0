#!/usr/bin/env bash
# Takes the README's screenshots of every window under Xvfb and openbox, into docs/.
#   scripts/screenshots.sh [build folder]   (default build/default, built first)
# A picture whose pixels have not changed is left as it is, so git sees only real changes.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/owner.sh
require_checkout_owner scripts/screenshots.sh build/default
scripts/deps.sh build screenshots
if [ $# -eq 0 ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j"$(nproc)" --target tessel_shipped >/dev/null
fi
bin=${1:-build/default}/bin
out=docs
mkdir -p "$out"
scratch=$(mktemp -d)
shots=$scratch/shots
mkdir "$shots"
display=:$((150 + RANDOM % 50))
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$scratch"; }
trap cleanup EXIT

Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
export DISPLAY=$display HOME=$scratch XDG_RUNTIME_DIR=$scratch
sleep 1
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1
cp "$bin/Tessel" "$bin/libOrrin.so" "$scratch/"

shoot() {  # window id, file: the window with its frame, as a user sees it
  sleep 0.5
  import -frame -window "$1" "$shots/$2"
}

(cd "$scratch" && exec ./Tessel) >/dev/null 2>&1 & pids+=($!)
main=$(xdotool search --sync --onlyvisible --name '^Vantor$' | head -1)
xdotool type --delay 80 '2*(3+4)-5/(1+1)'
xdotool key Return
shoot "$main" tessel-full.png
xdotool mousemove --window "$main" 413 50 click 1     # the compact toggle
shoot "$main" tessel-compact.png
xdotool mousemove --window "$main" 413 50 click 1
sleep 0.3
xdotool mousemove --window "$main" 60 10 click 1      # 选项
sleep 0.3
xdotool mousemove --window "$main" 90 32 click 1      # 程序设置
dialog=$(xdotool search --sync --onlyvisible --name '^程序选项$' | head -1)
xdotool mousemove --window "$dialog" 50 176 click 1   # transparency on
shoot "$dialog" settings-dialog.png
xdotool mousemove --window "$dialog" 272 320 click 1  # 取消
sleep 0.5
xdotool mousemove --window "$main" 100 10 click 1     # 帮助
sleep 0.3
xdotool mousemove --window "$main" 130 55 click 1     # 关于...
sleep 1
import -window root "$scratch/root.png"
convert "$scratch/root.png" -crop 479x358+$(((800 - 479) / 2))+$(((600 - 358) / 2)) "$shots/about-window.png"

for shot in "$shots"/*.png; do
  name=$(basename "$shot")
  # compare exits 0 when no pixel differs; the files' own bytes differ at every run (time stamps).
  if [ -f "$out/$name" ] && compare -metric AE "$out/$name" "$shot" null: 2>/dev/null; then
    echo "$out/$name: unchanged"
  else
    cp "$shot" "$out/$name"
    echo "$out/$name: new picture"
  fi
done
