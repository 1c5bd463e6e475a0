#!/usr/bin/env bash
# The Debian package: built from a build folder with cpack, unpacked into a scratch root,
# checked for every file and its dependencies, and its programs run from there.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack could not build the package"
fi
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = vortellibus ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
names=$(sed 's/([^)]*)//g; s/[,|]/ /g' <<<"$depends")
for needed in libcups2 libc6 libstdc++6; do
  grep -qxF "$needed" <(tr ' ' '\n' <<<"$names") || fail "Depends lacks $needed: $depends"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
files=(
  usr/bin/calcmain usr/bin/monsetup
  usr/lib/calc/libcalc_spooler.so
  usr/share/vortellibus/profasc usr/share/vortellibus/CHARTASC usr/share/vortellibus/EVALASC
  usr/share/man/man1/calcmain.1 usr/share/man/man1/monsetup.1
)
for f in "${files[@]}"; do
  [ -f "$root/$f" ] || fail "missing $f"
done
for page in profasc CHARTASC EVALASC; do
  cmp -s "$root/usr/share/vortellibus/$page" "$source/profit/pages/$page" || fail "$page differs from the source"
done
# Nothing else besides these (and the folders holding them).
extra=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort | grep -vxF -f <(printf '%s\n' "${files[@]}") || true)
[ -z "$extra" ] || fail "unexpected files: $extra"

# Every dependency is a package of this system, and the programs find their libraries.
for dep in $names; do
  dpkg-query -W -f='${Status}' "$dep" 2>/dev/null | grep -q 'install ok installed' || fail "dependency $dep is not installed here"
done
[ "$("$root/usr/bin/monsetup" --version)" = "monsetup $(dpkg-deb -f "$deb" Version)" ] || fail "monsetup --version"
[ "$("$root/usr/bin/calcmain" --version)" = "calcmain $(dpkg-deb -f "$deb" Version)" ] || fail "calcmain --version"
"$root/usr/bin/calcmain" --help | grep -q '^Usage: calcmain' || fail "calcmain --help"
for page in calcmain monsetup; do
  command -v man >/dev/null || break  # man-db is not part of a minimal system
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done

# The installed programs run: the monitor question, the hand-over and the main menu.
/usr/bin/python3 "$source/tests/e2e/launcher_e2e.py" "$root/usr/bin"
echo "package: ok ($(basename "$deb"))"
