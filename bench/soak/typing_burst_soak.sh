#!/usr/bin/env bash
# The typing burst at full length under Xvfb + openbox: 2,401 characters typed at once with a
# small stack, every one taking effect in order. The suite types a short burst, which is enough
# for its one fault; this is the long run, started by hand.
#   bench/soak/typing_burst_soak.sh <Tessel> <libOrrin.so> [folder for logs] [times "1+"]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 <Tessel> <libOrrin.so> [folder for logs] [times]" >&2; exit 2; }
here=$(dirname "$0")
TYPING_BURST_ONES=${4:-1200} exec bash "$here/../../tests/e2e/typing_burst_test.sh" "$1" "$2" "${3:-/tmp/typing-burst-soak}"
