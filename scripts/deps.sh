#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing. Idempotent.
#   scripts/deps.sh build|test|win32 ...
set -euo pipefail

build=(build-essential cmake pkg-config qt6-base-dev libgl-dev libgtest-dev googletest
       libbenchmark-dev libmuparser-dev fonts-arphic-uming python3-fonttools fp-utils)
test=(xvfb xauth openbox xdotool xclip x11-utils clang libclang-rt-14-dev llvm binutils valgrind
      desktop-file-utils appstream dpkg-dev file ninja-build e2fsprogs imagemagick
      dbus-daemon at-spi2-core python3-pyatspi)
win32=(mingw-w64 g++-mingw-w64-i686 wine wine32:i386)

wanted=()
for group in "$@"; do
  case $group in
    build) wanted+=("${build[@]}") ;;
    test) wanted+=("${test[@]}") ;;
    win32) wanted+=("${win32[@]}") ;;
    *) echo "deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${wanted[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
case " ${missing[*]} " in
  *:i386*)
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      "${sudo[@]}" dpkg --add-architecture i386
    fi ;;
esac
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
