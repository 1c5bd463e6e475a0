#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz and runs each from its seed corpus, regression cases and the inputs earlier runs
# reached (fuzz/corpus/<target>/, fuzz/regressions/<target>/, fuzz/reached/<target>/). Fails on any crash, sanitizer report, broken invariant or
# hang; the input that did it is kept in build-fuzz/fuzz-artifacts/ (keep it under
# fuzz/regressions/<target>/ once fixed).
#
# Usage: scripts/fuzz.sh [seconds-per-target]   open-ended search, 20 s each unless told;
#                                               each run explores anew
#        scripts/fuzz.sh --fixed                what the test command runs: the kept inputs,
#                                               then a fixed number of runs from a fixed
#                                               seed, the same on every run
set -euo pipefail
cd "$(dirname "$0")/.."

fixed=no
seconds=20
case "${1:-}" in
  --fixed) fixed=yes ;;
  "") ;;
  *[!0-9]* ) echo "usage: scripts/fuzz.sh [seconds-per-target | --fixed]" >&2; exit 2 ;;
  *) seconds=$1 ;;
esac
targets=(number picture colour_file key_stream)
# The fixed runs of each target (after its kept inputs) and their seed. The kept inputs include
# fuzz/reached/<target>/: what four times as many runs from the seed corpus reached (merged with
# -merge=1, only the inputs that add coverage), so that these runs start where those ended.
declare -A fixed_runs=([number]=250000 [picture]=250000 [colour_file]=25000 [key_stream]=12500)
fixed_seed=1

# Debugging information for lines only: what a finding's stack names.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  -DCALC_TESTS=ON -DCALC_FUZZ=ON -DCALC_SANITIZE=OFF -DCALC_BENCHMARKS=OFF -DCALC_LAYER_CHECKS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# The runs never write into the source tree: each gets a scratch copy of its inputs, and the
# files the targets write (their TMPDIR) go there too, in memory when it can be had. libFuzzer
# ends without running destructors, so the scratch folder is what gets cleaned up.
base=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
scratch=$(mktemp -d "$base/calc-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
artifacts=build-fuzz/fuzz-artifacts
logs=build-fuzz/fuzz-logs
mkdir -p "$artifacts" "$logs"

# Address randomisation off for the fixed runs, where the system allows it.
fixed_addresses=(setarch "$(uname -m)" -R)
"${fixed_addresses[@]}" true 2>/dev/null || fixed_addresses=()

# run_target TARGET: one target's kept inputs and runs; its verdict goes to its .result file.
run_target() {
  local target=$1 corpus="$scratch/$1" options runner log started took
  mkdir -p "$corpus" "$scratch/tmp-$target"
  cp fuzz/corpus/"$target"/* "$corpus"/
  local kept
  for kept in regressions reached; do
    if [ -d fuzz/$kept/"$target" ] && [ -n "$(ls -A fuzz/$kept/"$target")" ]; then
      cp fuzz/$kept/"$target"/* "$corpus"/
    fi
  done
  # A generous deadline per input: a hang is caught, a loaded machine is not.
  options=(-timeout=60 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$target-")
  if [ "$fixed" = yes ]; then
    # One run like the next: no comparison tracing (it feeds the mutations with the values
    # the target compares, heap addresses among them), no rereading of the corpus folder
    # every second, and the addresses themselves fixed (the library's string code takes
    # other branches for other addresses, which counts as new coverage).
    options+=(-runs="${fixed_runs[$target]}" -seed="$fixed_seed" -use_cmp=0 -reload=0)
    runner=("${fixed_addresses[@]}")
  else
    options+=(-max_total_time="$seconds")
    runner=()
  fi
  # One key-stream run is at most 1024 keys after its set-up byte.
  [ "$target" = key_stream ] && options+=(-max_len=1025)
  log="$logs/$target.log"
  started=$EPOCHREALTIME
  if TMPDIR="$scratch/tmp-$target" "${runner[@]}" build-fuzz/fuzz/fuzz_"$target" "${options[@]}" "$corpus" >"$log" 2>&1; then
    took=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
    echo "fuzz: $target: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1) ($took s)" >"$scratch/$target.result"
  else
    {
      echo "fuzz: $target FAILED; log $log, input in $artifacts/:"
      grep -E 'ERROR|SUMMARY|invariant|Test unit written' "$log" || tail -20 "$log"
    } >"$scratch/$target.result"
    return 1
  fi
}

# The targets run side by side, as many at a time as there are processors; each one's
# verdict is shown in the targets' order.
failed=()
pids=()
for target in "${targets[@]}"; do
  while [ "$(jobs -pr | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  run_target "$target" &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    cat "$scratch/$target.result"
  else
    cat "$scratch/$target.result" >&2 2>/dev/null || echo "fuzz: $target FAILED before it ran" >&2
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
if [ "$fixed" = yes ]; then
  echo "fuzz: all ${#targets[@]} targets ran their kept inputs and fixed runs (seed $fixed_seed) without a finding"
else
  echo "fuzz: all ${#targets[@]} targets ran ${seconds}s each without a finding"
fi
