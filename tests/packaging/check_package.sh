#!/usr/bin/env bash
# check_package.sh <build folder> <scratch folder>
# Builds the Debian package with CPack and checks its files and control fields.
set -euo pipefail
build=$1 scratch=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
# Exit 77: CTest counts the test as skipped, naming the missing tool.
for tool in dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev file:file; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "SKIP: ${tool%%:*} is missing; install the Debian package ${tool#*:} (scripts/deps.sh build)"
    exit 77
  fi
done

rm -rf "$scratch"
mkdir -p "$scratch"
# Like every test, this one packages the finished build. With the Makefiles generator cpack
# would first build the whole tree (its preinstall step), under the tests that run meanwhile;
# the install scripts themselves are the same whatever generator cpack is told of.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" -D CPACK_CMAKE_GENERATOR=Ninja \
       >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack could not build the package"
fi
shopt -s nullglob
debs=("$scratch"/tessel_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one tessel_*.deb in $scratch, found ${#debs[@]}"
deb=${debs[0]}

contents=$(dpkg-deb -c "$deb")
has() { grep -qE "$1" <<<"$contents" || { printf '%s\n' "$contents" >&2; fail "the package lacks $2"; }; }
has '^-rwxr-xr-x root/root .* \./usr/lib/tessel/Tessel$' "an executable usr/lib/tessel/Tessel"
has '^-rw[-x]r-[-x]r-[-x] root/root .* \./usr/lib/tessel/libOrrin\.so$' "usr/lib/tessel/libOrrin.so"
has '^-rw-r--r-- root/root .* \./usr/lib/tessel/help\.chm$' "usr/lib/tessel/help.chm"
has '^-rw-r--r-- root/root .* \./usr/lib/tessel/installed-copy$' "usr/lib/tessel/installed-copy, which keeps settings out of that folder"
has '^l.* \./usr/bin/tessel -> \.\./lib/tessel/Tessel$' "the link usr/bin/tessel -> ../lib/tessel/Tessel"
has ' \./usr/share/applications/tessel\.desktop$' "the desktop file"
has ' \./usr/share/metainfo/io\.example\.Tessel\.metainfo\.xml$' "the metainfo file"
has ' \./usr/share/icons/hicolor/scalable/apps/tessel\.svg$' "the scalable icon"
for size in 16 32 48 64 128 256; do
  has " \./usr/share/icons/hicolor/${size}x${size}/apps/tessel\.png$" "the ${size} px icon"
done
has '^-rw-r--r-- root/root .* \./usr/share/doc/tessel/copyright$' "the copyright file"
has '^-rw-r--r-- root/root .* \./usr/share/doc/tessel/changelog\.gz$' "the changelog"
has '^-rw-r--r-- root/root .* \./usr/share/man/man1/tessel\.1\.gz$' "the manual page"
if grep '^d' <<<"$contents" | grep -qv '^drwxr-xr-x root/root '; then
  printf '%s\n' "$contents" >&2
  fail "the package has folders that are not drwxr-xr-x root/root"
fi
if grep -vE ' \./usr/(bin|lib/tessel|share/(applications|metainfo|icons|doc/tessel|man/man1))(/|$)|\./$| \./usr/$| \./usr/(lib|share|share/doc|share/man)/$' \
     <<<"$contents" | grep -q .; then
  printf '%s\n' "$contents" >&2
  fail "the package holds files outside the program's folders"
fi

# The library is private, loaded by its full path: no ldconfig, and no other maintainer script.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -vxE '|control|md5sums' || true)
[ -z "$scripts" ] || fail "the package has maintainer scripts: $scripts"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tessel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = 1.0.0 ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
# The package names of a relation field, one a line, without their versions.
names() { field "$1" | sed 's/ *([^)]*)//g; s/, */\n/g'; }
for package in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 fonts-arphic-uming; do
  names Depends | grep -qxF "$package" || fail "Depends lacks $package: $(field Depends)"
done
for package in xchm xdg-utils; do
  names Recommends | grep -qxF "$package" || fail "Recommends lacks $package: $(field Recommends)"
done
field Maintainer | grep -q '@example\.com>$' || fail "Maintainer is '$(field Maintainer)'"
dpkg-deb -I "$deb"
echo "$deb: contents and fields as expected"
