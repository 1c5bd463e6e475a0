#!/usr/bin/env bash
# Two clones of the commit, in folders of different names and depths, each built with
# SOURCE_DATE_EPOCH from the commit's date, give byte-identical Debian packages.
# It builds the checked-out commit (HEAD), not changes not yet committed.
#   reproducible_test.sh SOURCE_DIR      (skipped, exit 77, outside a git checkout)
# Only what the package needs is built: no tests, no benchmarks.
set -euo pipefail
source=$(cd "$1" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

commit=$(git -C "$source" rev-parse --verify HEAD 2>/dev/null) || { echo "SKIPPED: $source is not a git checkout"; exit 77; }
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct "$commit")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
umask 022
jobs=$(nproc)

build_deb() {  # build_deb CLONE_FOLDER OUT_FOLDER
  local clone=$1 out=$2 log=$1.log
  mkdir -p "$(dirname "$clone")"
  {
    git clone --quiet --no-checkout "$source" "$clone" &&
      git -C "$clone" checkout --quiet --detach "$commit" &&
      cmake -S "$clone" -B "$clone/build-package" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCALC_TESTS=OFF -DCALC_BENCHMARKS=OFF -DCALC_SANITIZE=OFF -DCALC_FUZZ=OFF &&
      nice cmake --build "$clone/build-package" -j "$jobs" &&
      cpack --config "$clone/build-package/CPackConfig.cmake" -B "$out"
  } >"$log" 2>&1 || { tail -40 "$log" >&2; fail "the package of $clone could not be built"; }
}

build_deb "$scratch/one/vortellibus" "$scratch/out-one"
build_deb "$scratch/second/clone/of/calc" "$scratch/out-two"
one=$(ls "$scratch"/out-one/*.deb)
two=$(ls "$scratch"/out-two/*.deb)
sum_one=$(sha256sum <"$one" | cut -d' ' -f1)
sum_two=$(sha256sum <"$two" | cut -d' ' -f1)
if [ "$sum_one" != "$sum_two" ]; then
  # Say which members differ, to start the search.
  for deb in "$one" "$two"; do
    mkdir -p "$deb.x" && dpkg-deb -R "$deb" "$deb.x"
  done
  diff -r "$one.x" "$two.x" >&2 || true
  diff <(dpkg-deb -c "$one") <(dpkg-deb -c "$two") >&2 || true
  fail "the two packages differ: $sum_one and $sum_two"
fi
echo "package reproducible: $(basename "$one") $sum_one from both clones of $commit (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
