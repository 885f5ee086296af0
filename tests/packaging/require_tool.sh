#!/usr/bin/env bash
# require_tool.sh <Debian package> <command> [arguments...]
# Runs the command; when it is missing, exits 77 (skipped, for CTest's SKIP_RETURN_CODE) naming
# the package to install. Any warning or error in the output counts as a failure: the validators
# print them with a zero exit status.
set -uo pipefail
package=$1 tool=$2
shift 2
if ! command -v "$tool" >/dev/null; then
  echo "SKIP: $tool is missing; install the Debian package $package (scripts/deps.sh test)"
  exit 77
fi
output=$("$tool" "$@" 2>&1)
status=$?
[ -z "$output" ] || printf '%s\n' "$output"
[ "$status" -eq 0 ] || exit "$status"
case $output in
  *[Ww]arning:*|*[Ee]rror:*) exit 1 ;;
esac
