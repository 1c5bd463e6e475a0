#!/usr/bin/env bash
# The same sources built in another folder, of another name and depth, with the same options
# as BUILD_DIR give the Debian package byte for byte that BUILD_DIR gave (BUILD_DIR/package/,
# made by the package_build test with SOURCE_DATE_EPOCH from the commit's date).
#   reproducible_test.sh BUILD_DIR SOURCE_DIR   (skipped, exit 77, outside a git checkout)
# The sources are the files git knows of as they stand in SOURCE_DIR (committed or not, and
# new files not ignored), so that both trees build the same text. The other tree builds only
# what the package holds, not the tests and benchmarks, while the other tests run.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

git -C "$source" rev-parse --verify HEAD >/dev/null 2>&1 || { echo "SKIPPED: $source is not a git checkout"; exit 77; }
debs=("$build"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $build/package (built by the package_build test), found: ${debs[*]}"
first=${debs[0]}
epoch=$(cat "$build/package/source-date-epoch")
[ -n "$epoch" ] || fail "the package of $build was built without SOURCE_DATE_EPOCH"
export SOURCE_DATE_EPOCH=$epoch

# The second tree lies inside the build folder, so that both trees are built under the same
# conditions (a compiler cache that maps the folders of one file system alike, for one) and
# the temporary folder holds nothing of it.
scratch=$(mktemp -d "$build/reproducible.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch/tmp
mkdir "$TMPDIR"
umask 022
copy=$scratch/second/copy/of/calc
mkdir -p "$copy"
git -C "$source" ls-files -z --cached --others --exclude-standard |
  (cd "$source" && xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' -) |
  tar -C "$source" --null -T - -cf - | tar -C "$copy" -xf -

# The options of BUILD_DIR: every CALC_ option and what chooses the compiler, its flags and
# the installed layout, as its cache holds them.
initial=$scratch/options.cmake
grep -E '^(CALC_[A-Z_]+|CMAKE_BUILD_TYPE|CMAKE_C(XX)?_COMPILER(_LAUNCHER)?|CMAKE_(C|CXX)_FLAGS(_[A-Z]+)?|CMAKE_(EXE|SHARED|MODULE)_LINKER_FLAGS(_[A-Z]+)?|CMAKE_INSTALL_[A-Z]+):(BOOL|STRING|PATH|FILEPATH|UNINITIALIZED)=' \
  "$build/CMakeCache.txt" |
  sed -E 's/^([^:]+):UNINITIALIZED=/\1:STRING=/; s/^([^:]+):([A-Z]+)=(.*)$/set(\1 [==[\3]==] CACHE \2 "")/' >"$initial"
grep -q '^set(CMAKE_BUILD_TYPE ' "$initial" || fail "no build type in $build/CMakeCache.txt"

# The build folder keeps its name inside the source folder: the objects name the folders of
# the headers they read relative to the source folder (./build-test/layers/...).
second=$copy/$(basename "$build")
log=$scratch/build.log
{
  cmake -C "$initial" -S "$copy" -B "$second" -G Ninja -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON &&
    cmake --build "$second" -j "$(nproc)" --target calcmain monsetup calc_spooler calc_package_docs &&
    cpack --config "$second/CPackConfig.cmake" -B "$scratch/out"
} >"$log" 2>&1 || { tail -40 "$log" >&2; fail "the package of the second tree could not be built"; }

other=$(ls "$scratch"/out/*.deb)
sum_one=$(sha256sum <"$first" | cut -d' ' -f1)
sum_two=$(sha256sum <"$other" | cut -d' ' -f1)
if [ "$sum_one" != "$sum_two" ]; then
  # Say which members differ, to start the search.
  for deb in "$first" "$other"; do
    mkdir -p "$scratch/x/$(basename "$(dirname "$deb")")" && dpkg-deb -R "$deb" "$scratch/x/$(basename "$(dirname "$deb")")"
  done
  diff -r "$scratch/x/package" "$scratch/x/out" >&2 || true
  diff <(dpkg-deb -c "$first") <(dpkg-deb -c "$other") >&2 || true
  fail "the two packages differ: $sum_one and $sum_two"
fi
echo "package reproducible: $(basename "$first") $sum_one from $build and from a copy in $copy (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
