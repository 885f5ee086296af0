#!/usr/bin/env bash
# check_names.sh <packaging folder>
# The command is tessel and the product shows itself as Vantor; a search for either finds it.
set -euo pipefail
dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
entry=$dir/tessel.desktop
value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(value Name)" = Vantor ] || fail "the desktop entry's Name is '$(value Name)', not Vantor"
[ "$(value Exec)" = tessel ] || fail "the desktop entry's Exec is '$(value Exec)', not tessel"
for key in 'Keywords' 'Keywords\[zh_CN\]'; do
  tr ';' '\n' <<<"$(value "$key")" | grep -qx tessel || fail "$key lacks tessel: $(value "$key")"
done
grep -q '<name>Vantor</name>' "$dir/io.example.Tessel.metainfo.xml" || fail "the AppStream name is not Vantor"
grep -q '^tessel \\- .*(Vantor)$' "$dir/tessel.1" || fail "the manual page's NAME line lacks tessel or Vantor"
echo "tessel shows itself as Vantor; both names are searchable"
