#!/bin/sh
# Runs one Windows program under wine in a 32-bit prefix made for this run alone, with no display,
# no input and a time limit; the prefix is removed afterwards. The program's exit status is ours.
set -u

wine=${TESSEL_WINE:-wine}
wineserver=${TESSEL_WINESERVER:-wineserver}
limit=${TESSEL_WINE_TIMEOUT:-300}

prefix=$(mktemp -d "${TMPDIR:-/tmp}/orrin-wine.XXXXXX") || exit 1
export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No mono or gecko installer, no menu entries, no debugger window on a crash.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winedbg.exe="
unset DISPLAY WAYLAND_DISPLAY

cleanup() {
    timeout 30 "$wineserver" -k >/dev/null 2>&1
    rm -rf "$prefix" "$prefix.log"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Setting up the prefix first keeps its messages out of the program's output.
if ! timeout --kill-after=10 "$limit" "$wine" wineboot --init </dev/null >"$prefix.log" 2>&1; then
    echo "run_under_wine.sh: setting up the wine prefix failed:" >&2
    cat "$prefix.log" >&2
fi
rm -f "$prefix.log"

timeout --kill-after=10 "$limit" "$wine" "$@" </dev/null
status=$?
[ "$status" -eq 124 ] && echo "run_under_wine.sh: timed out after ${limit}s" >&2
exit "$status"
