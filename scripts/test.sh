#!/usr/bin/env bash
# Builds everything and runs every test: the CI build (warnings are errors), the bounded fuzz
# runs, the Windows library under wine, and the sanitizer build. Every tool is installed first,
# so a test that reports itself skipped is a failure here.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/owner.sh
require_checkout_owner scripts/test.sh build/fuzz build/win32 build/asan build/ci
jobs=$(nproc)

scripts/deps.sh build test win32

step() { printf '\n=== %s\n' "$*"; }

# ctest_all <preset> [ctest arguments]: runs the preset's tests, and fails when any was skipped.
ctest_all() {
  local log=build/$1/ctest.log
  ctest --preset "$@" 2>&1 | tee "$log"
  if grep -q '^The following tests did not run:' "$log"; then
    sed -n '/^The following tests did not run:/,/^$/p' "$log" >&2
    grep -hi '^skip' "build/$1/Testing/Temporary/LastTest.log" >&2 || true
    echo "test.sh: tests were skipped although every tool is installed (see the reasons above)" >&2
    return 1
  fi
}

step "fuzz: bounded runs from the seed corpora"
scripts/fuzz.sh 45

step "win32: Orrin.dll under wine"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$jobs"
ctest_all win32

step "asan: AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest_all asan -j"$jobs"

step "ci: warnings are errors"
cmake --preset ci >/dev/null
cmake --build --preset ci -j"$jobs"
ctest_all ci -j"$jobs"
