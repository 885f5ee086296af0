#!/usr/bin/env bash
# Builds everything and runs every test: the CI build (warnings are errors), the bounded fuzz
# runs, the Windows library under wine, and the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/deps.sh build test win32

step() { printf '\n=== %s\n' "$*"; }

step "fuzz: bounded runs from the seed corpora"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
scripts/fuzz.sh 45

step "win32: Orrin.dll under wine"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$jobs"
ctest --preset win32

step "asan: AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

step "ci: warnings are errors"
cmake --preset ci >/dev/null
cmake --build --preset ci -j"$jobs"
ctest --preset ci -j"$jobs"
