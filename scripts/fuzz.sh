#!/usr/bin/env bash
# Runs each fuzz target for a bounded time from its seed corpus, without writing into it.
#   scripts/fuzz.sh [seconds per target]   (builds the fuzz preset first)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
. scripts/owner.sh
require_checkout_owner scripts/fuzz.sh build/fuzz
scripts/deps.sh build test
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
for target in build/fuzz/bin/*_fuzz; do
  name=$(basename "$target" _fuzz)
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  echo "fuzzing $name for $seconds s"
  # New inputs go to the scratch folder (the first one); the committed seeds are only read.
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/$name-" "$scratch" "fuzz/corpus/$name" 2>&1 | tail -n 12
  rm -rf "$scratch"
done
