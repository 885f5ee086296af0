#!/usr/bin/env bash
# check_install.sh <build folder> <scratch folder>
# Installs into a scratch prefix and starts the installed program through its command link.
set -euo pipefail
build=$1 scratch=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
# Width and height from the PNG header, big-endian at bytes 16 and 20.
png_size() {
  local hex
  hex=$(od -An -v -j16 -N8 -tx1 "$1" | tr -d ' \n')
  echo "$((16#${hex:0:8})) x $((16#${hex:8:8}))"
}

rm -rf "$scratch"
mkdir -p "$scratch"

# With a shipped file not built, the install names it and copies nothing at all.
help=$build/bin/help.chm
[ -f "$help" ] || fail "$help is not built"
mv "$help" "$scratch/help.chm.aside"
trap '[ -f "$scratch/help.chm.aside" ] && mv "$scratch/help.chm.aside" "$help"' EXIT
if cmake --install "$build" --prefix "$scratch/half" >"$scratch/half.log" 2>&1; then
  fail "cmake --install succeeded without help.chm"
fi
mv "$scratch/help.chm.aside" "$help"
grep -q 'help\.chm' "$scratch/half.log" || { cat "$scratch/half.log" >&2; fail "the install did not name help.chm"; }
grep -q 'tessel_shipped' "$scratch/half.log" || { cat "$scratch/half.log" >&2; fail "the install did not say how to build it"; }
if [ -e "$scratch/half" ]; then
  find "$scratch/half" >&2
  fail "the failed install copied files"
fi

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

program_dir=$prefix/lib/tessel
for file in Tessel libOrrin.so help.chm installed-copy; do
  [ -f "$program_dir/$file" ] || fail "lib/tessel/$file is not installed"
done
[ -x "$program_dir/Tessel" ] || fail "lib/tessel/Tessel is not executable"
[ -L "$prefix/bin/tessel" ] || fail "bin/tessel is not a symbolic link"
[ "$(readlink "$prefix/bin/tessel")" = ../lib/tessel/Tessel ] ||
  fail "bin/tessel points to $(readlink "$prefix/bin/tessel"), not ../lib/tessel/Tessel"
for file in share/applications/tessel.desktop share/metainfo/io.example.Tessel.metainfo.xml \
            share/icons/hicolor/scalable/apps/tessel.svg; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for size in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/tessel.png
  [ -f "$icon" ] || fail "the ${size} px icon is not installed"
  [ "$(png_size "$icon")" = "$size x $size" ] || fail "$icon is $(png_size "$icon"), not $size x $size"
done

# No search path into the build folder or beside the program, where nothing is linked from;
# every library must resolve without help.
build_real=$(realpath "$build")
for elf in "$program_dir/Tessel" "$program_dir/libOrrin.so"; do
  search_path=$(readelf -d "$elf" | grep -E '\(R(UN)?PATH\)' || true)
  if grep -qF -e "$build_real" -e '$ORIGIN' <<<"$search_path"; then
    fail "$elf has the search path $search_path"
  fi
  if env -u LD_LIBRARY_PATH ldd "$elf" | grep -q 'not found'; then
    env -u LD_LIBRARY_PATH ldd "$elf" >&2
    fail "$elf has unresolved libraries"
  fi
done

# A private home and runtime folder: no other instance is seen and no real settings are touched.
home=$scratch/home
mkdir -p "$home"
runtime=$(mktemp -d "$scratch/run.XXXXXX")
(cd / && exec env -u LD_LIBRARY_PATH HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$prefix/bin/tessel") \
  >"$scratch/stdout" 2>"$scratch/stderr" &
pid=$!
sleep 1.5
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid" && status=0 || status=$?
  cat "$scratch/stderr" >&2
  fail "the installed program ended at once with status $status"
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
# The offscreen platform itself notes the window calls it cannot carry out.
messages=$(cat "$scratch/stdout" "$scratch/stderr" | grep -v '^This plugin does not support ' || true)
if [ -n "$messages" ]; then
  printf '%s\n' "$messages" >&2
  fail "the installed program printed messages at start"
fi
echo "installed into $prefix; bin/tessel started and ran quietly"
