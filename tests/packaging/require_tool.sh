#!/usr/bin/env bash
# require_tool.sh <Debian package> <command> [arguments...]
# Runs the command, and fails with the package to install when it is missing. Any output counts
# as a failure: the validators print warnings with a zero exit status.
set -uo pipefail
package=$1 tool=$2
shift 2
if ! command -v "$tool" >/dev/null; then
  echo "FAIL: $tool is missing; install the Debian package $package" >&2
  exit 1
fi
output=$("$tool" "$@" 2>&1)
status=$?
[ -z "$output" ] || printf '%s\n' "$output"
[ "$status" -eq 0 ] || exit "$status"
case $output in
  *[Ww]arning:*|*[Ee]rror:*) exit 1 ;;
esac
