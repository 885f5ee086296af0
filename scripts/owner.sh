# Sourced by the scripts before they build: the build folders must belong to whoever owns the
# checkout, or a later run as that user fails on files it cannot write (CMakeCache.txt).
#   require_checkout_owner <script name> <build folder>...
require_checkout_owner() {
  local name=$1 folder
  shift
  if [ "$(id -u)" -eq 0 ] && [ "$(stat -c %u .)" -ne 0 ]; then
    echo "$name: this checkout belongs to $(stat -c %U .); run the script as $(stat -c %U .)," \
         "without sudo (it asks sudo itself, only to install packages)" >&2
    exit 1
  fi
  for folder in build "$@"; do
    [ -e "$folder" ] || continue
    local stranger
    stranger=$(find "$folder" -maxdepth 1 ! -user "$(id -u)" -print -quit)
    if [ -n "$stranger" ]; then
      echo "$name: $stranger belongs to $(stat -c %U "$stranger") (an earlier run through sudo?);" \
           "remove the folder with: sudo rm -rf $folder" >&2
      exit 1
    fi
  done
}
