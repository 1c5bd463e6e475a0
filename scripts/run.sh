#!/usr/bin/env bash
# Sets up, builds and starts the calculator: monsetup, in a working folder outside the
# source tree that holds the colour file and the three text pages (created on the first
# run and kept). On a machine without a default printer each printed tape is filed in the
# working folder as a text file. Arguments are handed to monsetup.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)

# The working folder: $XDG_DATA_HOME/vortellibus, by default ~/.local/share/vortellibus.
data=${XDG_DATA_HOME:-}
case "$data" in
  /*) ;;
  *)
    if [ -z "${HOME:-}" ]; then
      echo "run: HOME is not set and XDG_DATA_HOME names no absolute folder: there is no working folder" >&2
      exit 1
    fi
    data=$HOME/.local/share
    ;;
esac
work=$data/vortellibus
me=$(id -u)

# The working folder is the user's own or it is not used: printed tapes, the colour file and
# the pages live there. When it exists it is a folder of the user's that no one else may
# write, and no other user can swap it or a folder above it (up to the home folder, or to /).
refuse() {
  printf 'run: the working folder %q cannot be used: %s\n' "$work" "$1" >&2
  exit 1
}
check_working_folder() {
  if [ -L "$work" ]; then refuse "it is a symbolic link"; fi
  if [ -e "$work" ]; then
    [ -d "$work" ] || refuse "it is not a folder"
    local owner mode
    read -r owner mode < <(stat -c '%u %a' -- "$work") || refuse "it cannot be looked at"
    [ "$owner" = "$me" ] || refuse "it belongs to another user (uid $owner)"
    (( (8#$mode & 8#022) == 0 )) || refuse "group or others may write it (mode $mode)"
  fi
  local home="" above
  [ -n "${HOME:-}" ] && home=$(realpath -m -- "$HOME")
  above=$(realpath -m -- "$work/..")
  while :; do
    if [ -e "$above" ]; then
      local owner mode
      read -r owner mode < <(stat -L -c '%u %a' -- "$above") ||
        refuse "the folder above it, $(printf %q "$above"), cannot be looked at"
      [ "$owner" = "$me" ] || [ "$owner" = 0 ] ||
        refuse "the folder above it, $(printf %q "$above"), belongs to another user (uid $owner)"
      (( (8#$mode & 8#002) == 0 || (8#$mode & 8#1000) != 0 )) ||
        refuse "others may write the folder above it, $(printf %q "$above") (mode $mode)"
    fi
    [ "$above" = "$home" ] || [ "$above" = / ] && break
    above=$(dirname -- "$above")
  done
}
check_working_folder

cd "$source"
scripts/setup.sh run
quietly() {
  local log
  if ! log=$("$@" 2>&1); then
    printf '%s\n' "$log" >&2
    return 1
  fi
}
quietly cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALC_TESTS=OFF -DCALC_BENCHMARKS=OFF
quietly cmake --build build -j "$(nproc)" --target calcmain monsetup calc_spooler

# Made private when new (the folders above it as the umask gives), and looked at again.
mkdir -p -- "$data"
[ -d "$work" ] || mkdir -m 0700 -- "$work"
check_working_folder
for page in profasc CHARTASC EVALASC; do
  [ -e "$work/$page" ] || cp -- "profit/pages/$page" "$work/$page"
done

# Printing: the machine's default destination when it has one; otherwise calcmain files each
# printout in the working folder itself. Nothing runs beside the program: it takes this
# command's place, so signals sent to the command reach it.
has_default_destination() {
  command -v lpstat >/dev/null || return 1
  LC_ALL=C timeout 10 lpstat -d 2>/dev/null | grep -q '^system default destination: '
}
if [ -z "${VORTELLIBUS_PRINT_FOLDER:-}" ] && ! has_default_destination; then
  export VORTELLIBUS_PRINT_FOLDER=$work
  echo "run: no default printer; printed tapes are filed in $(printf %q "$work")" >&2
fi
# Every tape is kept in the working folder's monthly roll (tapes-YYYY-MM.txt), to be listed
# and printed again later: "build/calcmain --tapes" and "build/calcmain --tape N" there.
export VORTELLIBUS_KEEP_TAPES=${VORTELLIBUS_KEEP_TAPES:-$work}
cd "$work"
exec "$source/build/monsetup" "$@"
