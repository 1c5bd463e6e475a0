#!/usr/bin/env bash
# Sets up, builds and starts the calculator: monsetup, in a working folder outside the
# source tree that holds the colour file and the three text pages (created on the first
# run and kept). On a machine without a default printer a private print scheduler runs
# while the program does, and each printed tape lands in the working folder as a text file.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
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

# The working folder: $XDG_DATA_HOME/vortellibus, by default ~/.local/share/vortellibus;
# made private when new, since printed tapes are filed there.
data=${XDG_DATA_HOME:-}
case "$data" in /*) ;; *) data=${HOME:?HOME is not set}/.local/share ;; esac
work=$data/vortellibus
mkdir -p "$data"
[ -d "$work" ] || mkdir -m 0700 "$work"
for page in profasc CHARTASC EVALASC; do
  [ -e "$work/$page" ] || cp "profit/pages/$page" "$work/$page"
done

# Printing: the machine's default destination when it has one; otherwise a private
# scheduler, which ends with this command, files each printout in the working folder.
cd "$work"
exec "$source/scripts/print-spooler.sh" run "$work" "$source/build/monsetup"
