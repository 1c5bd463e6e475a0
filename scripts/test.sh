#!/usr/bin/env bash
# Sets up, builds and runs every test, the same way on every run: the normal build (with the
# Debian package: its contents, lintian, the same package from another tree and, as root, the
# install round trip), the sanitizer build, and the fuzz targets on their kept inputs and a
# fixed number of runs from a fixed seed. Open-ended fuzzing is scripts/fuzz.sh's alone.
#
# Once the normal build is built, its tests run while the sanitizer build and the fuzz stage
# build (and the fuzz stage runs) beside them at a lower priority (nice), so that the tests'
# waits are filled and the tests keep the processor when they need it; the sanitizer build's
# tests follow. It ends with the time of each stage, the ten slowest tests of all stages, and
# a check that nothing was left in the temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh test
jobs=$(nproc)
began=$(date +%s)

# Every stage's temporary files go into a folder of this run's, which must be empty at the
# end. As root it is what /tmp is (root's, everyone may add, each removes only their own),
# since some tests hand it to other users; otherwise the user's own.
tmp_parent=${TMPDIR:-/tmp}
run_tmp=$(mktemp -d "$tmp_parent/calc-test.XXXXXX")
if [ "$(id -u)" -eq 0 ]; then chmod 1777 "$run_tmp"; fi
export TMPDIR=$run_tmp
logs=$(mktemp -d "$tmp_parent/calc-test-logs.XXXXXX")
background=()
cleanup() {
  local pid
  for pid in "${background[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  rm -rf "$logs"
  rmdir "$run_tmp" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# stage NAME COMMAND...: runs the command, keeping its wall and processor seconds.
stage() {
  local name=$1 TIMEFORMAT
  shift
  TIMEFORMAT="$name %R %U %S"
  { time "$@" 2>&3 ; } 3>&2 2>>"$logs/times"
}

# The slowest tests: "STAGE NAME SECONDS" lines from ctest's and the fuzz stage's output.
tests_of() {  # tests_of STAGE LOG (a stage that did not run has no log)
  [ -f "$2" ] || return 0
  sed -nE "s/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec$/$1 \1 \2/p" "$2"
  sed -nE "s/^fuzz: ([a-z_]+): .* \(([0-9]+\.?[0-9]*) s\)$/$1 fuzz_\1 \2/p" "$2"
}

# Build folders of its own with every option stated, so that whatever the run command
# (scripts/run.sh, in build/) left behind changes nothing here, and the other way round.
# Both build from scratch, so both precompile GoogleTest's header for the tests
# (CALC_TEST_PCH) and compile each test program's sources as one (CALC_UNITY_TESTS). The
# normal build is GCC's, as the package's; the sanitizer build is clang's, whose sanitizers
# check as much and which compiles it in about half the time. The layer check of every compile
# is the normal build's: the sanitizer build compiles the same sources again without it.
# Both keep debugging information for lines only (-g1), which is what a failure's report and
# backtrace name; the package strips it anyway.
test_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  -DCALC_TESTS=ON -DCALC_BENCHMARKS=ON -DCALC_SANITIZE=OFF -DCALC_FUZZ=OFF -DCALC_LEAN_LINK=ON
  -DCALC_HARDEN=ON -DCALC_TEST_PCH=ON -DCALC_UNITY_TESTS=ON)
sanitize_options=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCALC_TESTS=ON -DCALC_BENCHMARKS=OFF -DCALC_SANITIZE=ON
  -DCALC_FUZZ=OFF -DCALC_TEST_PCH=ON -DCALC_UNITY_TESTS=ON -DCALC_LAYER_CHECKS=OFF)
configure_and_build() {  # configure_and_build FOLDER CMAKE-OPTIONS...
  local folder=$1
  shift
  cmake -S . -B "$folder" -G Ninja "$@" && cmake --build "$folder" -j "$jobs"
}

stage build-test configure_and_build build-test "${test_options[@]}"

# While the normal build's tests run, the sanitizer build builds and the fuzz stage builds and
# runs, each in a process group of its own at a lower priority, so that they take whatever
# processor time the tests leave; their output is kept until they end. The tests run twice as
# many at a time as there are processors, since the end-to-end ones mostly wait on a terminal.
# The sanitizer build's tests (all but the end-to-end and package ones) run after the normal
# build's, so that neither's deadlines meet the other's load.
set -m
(
  renice -n 10 "$BASHPID" >/dev/null
  stage build-sanitize configure_and_build build-sanitize "${sanitize_options[@]}"
) >"$logs/build-sanitize.log" 2>&1 &
background+=($!)
(
  renice -n 10 "$BASHPID" >/dev/null
  stage fuzz scripts/fuzz.sh --fixed
) >"$logs/fuzz.log" 2>&1 &
background+=($!)
set +m

status=0
stage test ctest --test-dir build-test --output-on-failure --no-tests=error -j "$((2 * jobs))" 2>&1 |
  tee "$logs/test.log" || status=1

# The tests are done: what is still building or fuzzing takes the processor at the normal
# priority again, so that other work on the machine does not starve it. Raising a priority
# again needs root (or a nice limit that allows it); otherwise it goes on as it was.
for pid in "${background[@]}"; do renice -n 0 -g "$pid" >/dev/null 2>&1 || true; done

# ended NAME: waits for the next background stage and shows its output.
ended() {
  local pid=${background[0]} ok=0
  background=("${background[@]:1}")
  wait "$pid" || ok=1
  echo
  echo "=== $1 ==="
  cat "$logs/$1.log"
  return "$ok"
}
if ended build-sanitize; then
  stage sanitize ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j "$jobs" -LE 'e2e|package' 2>&1 |
    tee "$logs/sanitize.log" || status=1
else
  status=1
fi
ended fuzz || status=1

echo
echo "Stages, in seconds (build-sanitize and fuzz ran beside test):"
echo "  stage              wall     user   system"
awk '{ printf "  %-14s %8.1f %8.1f %8.1f\n", $1, $2, $3, $4 }' "$logs/times"
echo "  the whole command $(printf '%5d' $(($(date +%s) - began)))"
echo "The ten slowest tests:"
{ tests_of test "$logs/test.log"; tests_of sanitize "$logs/sanitize.log"; tests_of fuzz "$logs/fuzz.log"; } |
  sort -k3,3 -g -r | awk 'NR <= 10 { printf "  %8.2f s  %-9s %s\n", $3, $1, $2 }'

left=$(find "$run_tmp" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
if [ -n "$left" ]; then
  echo "FAIL: the tests left in the temporary folder:" $left >&2
  find "$run_tmp" -mindepth 1 -maxdepth 1 -exec rm -rf {} + 2>/dev/null || true
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "test: FAILED (see above)" >&2
  exit "$status"
fi
echo "test: every stage passed"
