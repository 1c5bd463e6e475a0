#!/usr/bin/env bash
# Sets up, builds and runs every benchmark, one line per figure:
#   P1-P4  calcmain on a pseudo-terminal beside tapecalc, a full-screen terminal tape
#          calculator from Debian (installed here for the comparison only), with a private
#          print scheduler for the printout;
#   P5     the headless throughput of a 60-line tape with total and printout;
#   and the number conversions.
# Given the calcmain of an earlier build (bench/run.sh path/to/calcmain), P1, P2 and P4 are
# measured for it too, in the same run.
set -euo pipefail
earlier=""
[ $# -gt 0 ] && earlier=$(realpath "$1")
source=$(cd "$(dirname "$0")/.." && pwd)
cd "$source"

scripts/setup.sh >/dev/null
if ! command -v tapecalc >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends tapecalc >/dev/null
fi

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALC_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

# A private print scheduler beside the run, ended with it; its printouts in a folder of the run's.
printouts=$(mktemp -d)
trap 'rm -rf "$printouts"' EXIT
tests/cups/private-cupsd.sh with "$printouts" \
  "$build/bench/terminal_bench" "$build/calcmain" "$(command -v tapecalc)" ${earlier:+"$earlier"}
echo "P4 printouts filed by the scheduler during the run: $(find "$printouts" -type f | wc -l)"

python3 bench/google_figures.py "$build"
