#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing. Idempotent.
#   scripts/deps.sh build|test|win32|screenshots ...
# Run as yourself: it asks sudo for apt only. Without sudo (or sudo rights) it names the missing
# packages and the command that installs them, and fails.
set -euo pipefail

# build: the program, its help file, the benchmarks, and the Debian package (cpack needs file
# and dpkg-shlibdeps).
build=(build-essential cmake pkg-config qt6-base-dev libgl-dev libgtest-dev googletest
       libbenchmark-dev libmuparser-dev fonts-arphic-uming python3-fonttools fp-utils file dpkg-dev)
test=(xvfb xauth openbox xdotool xclip x11-utils wmctrl clang libclang-rt-14-dev llvm binutils valgrind
      desktop-file-utils appstream ninja-build e2fsprogs lintian weston xwayland qt6-wayland
      imagemagick dbus-daemon at-spi2-core python3-pyatspi orca speech-dispatcher
      speech-dispatcher-espeak-ng espeak-ng dbus)
win32=(mingw-w64 g++-mingw-w64-i686 wine wine32:i386)
# screenshots: qt6ct for the dark desktop's pictures (scripts/screenshots-themes.sh).
screenshots=(xvfb xauth openbox xdotool imagemagick qt6ct)

wanted=()
for group in "$@"; do
  case $group in
    build) wanted+=("${build[@]}") ;;
    test) wanted+=("${test[@]}") ;;
    win32) wanted+=("${win32[@]}") ;;
    screenshots) wanted+=("${screenshots[@]}") ;;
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

add_i386=false
case " ${missing[*]} " in
  *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || add_i386=true ;;
esac

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command="apt-get update && apt-get install --no-install-recommends ${missing[*]}"
  $add_i386 && command="dpkg --add-architecture i386 && $command"
  refuse() {
    echo "deps.sh: missing Debian packages: ${missing[*]}; $1, so as root run: $command" >&2
    exit 1
  }
  command -v sudo >/dev/null || refuse "the sudo command is not installed"
  # With a terminal sudo may ask for the password; without one only a rule without a password works.
  if [ -t 0 ]; then
    sudo -v 2>/dev/null || refuse "sudo refused $(id -un)"
  else
    sudo -n true 2>/dev/null || refuse "sudo cannot run without a password prompt here"
  fi
  as_root=(sudo)
fi

$add_i386 && "${as_root[@]}" dpkg --add-architecture i386
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
