#!/usr/bin/env bash
# Sets up, builds and runs every test, the same way on every run: the normal build (with the
# Debian package: its contents, lintian, a reproducible build from two clones and, as root,
# the install round trip), the sanitizer build, and the fuzz targets on their kept inputs and
# a fixed number of runs from a fixed seed. Open-ended fuzzing is scripts/fuzz.sh's alone.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh test
jobs=$(nproc)

# Build folders of its own with every option stated, so that whatever the run command
# (scripts/run.sh, in build/) left behind changes nothing here, and the other way round.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCALC_TESTS=ON -DCALC_BENCHMARKS=ON -DCALC_SANITIZE=OFF -DCALC_FUZZ=OFF -DCALC_LEAN_LINK=ON
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure --no-tests=error -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCALC_TESTS=ON -DCALC_BENCHMARKS=OFF -DCALC_SANITIZE=ON -DCALC_FUZZ=OFF
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j "$jobs" -LE 'e2e|package'

# The fuzz targets: every kept input, then a fixed number of runs from a fixed seed.
scripts/fuzz.sh --fixed
