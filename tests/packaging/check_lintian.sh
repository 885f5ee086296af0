#!/usr/bin/env bash
# check_lintian.sh <folder holding the package that packaging.deb made>
# Debian's own checks of the package: any error or warning fails. Exit 77 (skipped) without lintian.
set -uo pipefail
folder=$1
if ! command -v lintian >/dev/null; then
  echo "SKIP: lintian is missing; install the Debian package lintian (scripts/deps.sh test)"
  exit 77
fi
shopt -s nullglob
debs=("$folder"/tessel_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one tessel_*.deb in $folder, found ${#debs[@]}" >&2; exit 1; }
# Root is fine here: the package is only read. Lintian says so on stderr; drop that one line.
report=$(lintian --display-info --tag-display-limit 0 "${debs[0]}" 2> >(grep -v 'running with root privileges' >&2))
status=$?
[ -z "$report" ] || printf '%s\n' "$report"
if grep -qE '^[EW]: ' <<<"$report"; then
  echo "FAIL: lintian reports errors or warnings on ${debs[0]}" >&2
  exit 1
fi
[ "$status" -eq 0 ] || { echo "FAIL: lintian ended with status $status" >&2; exit 1; }
echo "${debs[0]}: lintian reports no error and no warning"
