#!/usr/bin/env bash
# The README's list of the tests that need root names every test labelled root in the build,
# and nothing else (ctest adds no fixture to the list: -FA).
#   readme_root_tests.sh CTEST BUILD_DIR README
set -euo pipefail
ctest=$1 build=$2 readme=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

labelled=$("$ctest" --test-dir "$build" -N -L '^root$' -FA '.*' | sed -nE 's/^ *Test +#[0-9]+: ([^ ]+)$/\1/p' | sort)
[ -n "$labelled" ] || fail "no test of $build is labelled root"
# The list's items, from the sentence that begins it to the paragraph after it: each item
# names its tests before its colon.
listed=$(awk '/A few tests need root/ { inside = 1 } inside && /^As root,/ { exit } inside && /^- / { print }' "$readme" |
  sed 's/:.*//' | { grep -oE '`[A-Za-z0-9_]+`' || true; } | tr -d '`' | sort -u)
[ -n "$listed" ] || fail "$readme has no list of the tests that need root"
missing=$(comm -23 <(echo "$labelled") <(echo "$listed"))
extra=$(comm -13 <(echo "$labelled") <(echo "$listed"))
[ -z "$missing" ] || fail "the README does not list these root tests: $(echo $missing)"
[ -z "$extra" ] || fail "the README lists as root tests what is not labelled root: $(echo $extra)"
echo "readme: lists the $(echo "$labelled" | wc -l) tests labelled root: $(echo $labelled)"
