#!/usr/bin/env bash
# Builds Tessel with everything it ships (libOrrin.so, help.chm) and starts it.
# Run as yourself; the script asks sudo only to install missing packages.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/owner.sh
require_checkout_owner scripts/run.sh build/default

# A platform chosen by the user is the user's business; otherwise Tessel runs on X11 (XWayland
# on a Wayland desktop), and without a display it could only fail after the whole build.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ]; then
  echo "scripts/run.sh: Tessel needs a desktop session (X11, or Wayland with XWayland), and DISPLAY is not set" >&2
  exit 1
fi

scripts/deps.sh build
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target tessel_shipped
exec build/default/bin/Tessel
