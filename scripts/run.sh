#!/usr/bin/env bash
# Sets up, builds and starts the calculator.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALC_TESTS=OFF -DCALC_BENCHMARKS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target calcmain monsetup >/dev/null
exec build/calcmain
