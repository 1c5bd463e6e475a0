#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, the sanitizer build, and a short run
# of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCALC_SANITIZE=ON -DCALC_BENCHMARKS=OFF
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE e2e

# The fuzz targets, a short bounded run each (their kept inputs also run in both ctest runs).
scripts/fuzz.sh
