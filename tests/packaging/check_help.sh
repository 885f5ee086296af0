#!/usr/bin/env bash
# check_help.sh <help.chm> <help.hhp>
# The compiled help is a CHM archive holding every page of the project and its contents and index.
set -euo pipefail
chm=$1 project=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$chm" ] || fail "$chm was not built; the build needs chmcmd from the Debian package fp-utils"
[ "$(head -c 4 "$chm")" = ITSF ] || fail "$chm does not start with the ITSF signature"
command -v chmls >/dev/null || fail "chmls is missing; install the Debian package fp-utils"

listing=$(chmls --name-only list "$chm" 2>/dev/null)
expected=$(sed -n '/^\[FILES\]/,/^\[/{/^\[/d;/^[[:space:]]*$/d;p}' "$project" | tr -d '\r')
expected+=$'\n'$(sed -n 's/^\(Contents\|Index\) file=//p' "$project" | tr -d '\r')
[ -n "$expected" ] || fail "no files listed in $project"
while IFS= read -r name; do
  grep -qxF "/$name" <<<"$listing" || fail "$chm lacks /$name"
done <<<"$expected"
default=$(sed -n 's/^Default topic=//p' "$project" | tr -d '\r')
grep -qxF "/$default" <<<"$listing" || fail "$chm lacks its default topic /$default"
echo "$chm: $(wc -l <<<"$expected") files present"
