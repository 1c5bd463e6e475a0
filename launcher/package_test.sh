#!/usr/bin/env bash
# The Debian package: built once from a build folder with cpack, then checked in one of
# three ways.
#   package_test.sh BUILD_DIR SOURCE_DIR build      cpack makes BUILD_DIR/package/*.deb, the
#                                                   package every other mode checks, with its
#                                                   archive times from the commit's date
#   package_test.sh BUILD_DIR SOURCE_DIR contents   every file, the control fields and the
#                                                   dependencies; the manual pages' synopses;
#                                                   the programs run from the unpacked tree,
#                                                   started in an empty folder
#   package_test.sh BUILD_DIR SOURCE_DIR lintian    lintian --pedantic -I finds no error, no
#                                                   warning and no hardening tag
#   package_test.sh BUILD_DIR SOURCE_DIR install    dpkg -i, run, dpkg -r, dpkg -P; as root and
#                                                   only when nothing of the package is on the
#                                                   system, else skipped (exit 77)
# Whatever the tools write into the temporary folder (lintian's and cpack's among them) goes
# into a scratch folder of the test's own and goes with it.
set -euo pipefail
# Checked first, before any folder is entered: the install round trip is root's alone.
if [ "${3:-}" = install ] && [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: needs root: the install round trip (dpkg -i, dpkg -r, dpkg -P)"
  exit 77
fi
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
mode=${3:-contents}
scratch=$(mktemp -d)
export TMPDIR=$scratch/tmp
mkdir "$TMPDIR"
installed=""
cleanup() {
  # Only a package this test installed is taken off again.
  if [ -n "$installed" ]; then dpkg -P vortellibus >/dev/null 2>&1 || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }
python=/usr/bin/python3

files=(
  usr/bin/calcmain usr/bin/monsetup
  usr/lib/x86_64-linux-gnu/calc/libcalc_spooler.so
  usr/share/vortellibus/profasc usr/share/vortellibus/CHARTASC usr/share/vortellibus/EVALASC
  usr/share/man/man1/calcmain.1.gz usr/share/man/man1/monsetup.1.gz
  usr/share/doc/vortellibus/copyright usr/share/doc/vortellibus/changelog.gz
  usr/share/lintian/overrides/vortellibus
)

if [ "$mode" = install ]; then
  # Checked before anything is built: an install of any kind is never touched.
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' vortellibus 2>/dev/null || true)
  case "$status" in "" | "un "*) ;; *) skip "vortellibus is already known to dpkg ($status)" ;; esac
  for f in "${files[@]}"; do
    [ ! -e "/$f" ] || skip "/$f is already there"
  done
fi

package=$build/package
if [ "$mode" = build ]; then
  # Same commit, same archive times: the commit's date where there is one.
  if commit_time=$(git -C "$source" log -1 --format=%ct HEAD 2>/dev/null) && [ -n "$commit_time" ]; then
    export SOURCE_DATE_EPOCH=$commit_time
  fi
  rm -rf "$package"
  if ! cpack --config "$build/CPackConfig.cmake" -B "$package" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack could not build the package"
  fi
  # Only the package stays: cpack's working folder is not needed by the checks.
  rm -rf "$package/_CPack_Packages"
  echo "${SOURCE_DATE_EPOCH:-}" >"$package/source-date-epoch"
  echo "package built: $(cd "$package" && ls ./*.deb) (SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-unset})"
  exit 0
fi
debs=("$package"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $package (built by the package_build test), found: ${debs[*]}"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)

case "$mode" in
lintian)
  # Any error or warning fails, and so does any hardening tag at whatever level: the
  # programs and the printing module are built with every hardening flag. The overrides the
  # package carries (usr/share/lintian/overrides, each with its reason) are shown too.
  if ! lintian --pedantic -I --show-overrides --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1; then
    cat "$scratch/lintian.log" >&2
    fail "lintian reports an error or a warning"
  fi
  cat "$scratch/lintian.log"
  if grep -E '^[EWIPX]: [^ ]+: hardening-' "$scratch/lintian.log" >&2; then
    fail "lintian reports a hardening tag"
  fi
  echo "package lintian: clean, no hardening tag ($(basename "$deb"))"
  exit 0
  ;;
install)
  empty=$scratch/empty
  mkdir "$empty"
  installed=yes
  dpkg -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -i"; }
  [ "$(dpkg-query -W -f='${Status} ${Version}' vortellibus)" = "install ok installed $version" ] || fail "not installed"
  [ "$(/usr/bin/calcmain --version)" = "calcmain $version" ] || fail "installed calcmain --version"
  /usr/bin/calcmain --help | grep -qx '  /usr/share/vortellibus' || fail "installed calcmain --help names no /usr/share/vortellibus"
  (cd "$empty" && "$python" "$source/tests/e2e/installed_pages_e2e.py" /usr/bin "$source/profit/pages")
  dpkg -r vortellibus >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -r"; }
  for f in "${files[@]}"; do
    [ ! -e "/$f" ] || fail "/$f is left after dpkg -r"
  done
  dpkg -P vortellibus >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -P"; }
  installed=""
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' vortellibus 2>/dev/null || true)
  case "$status" in "" | "un "*) ;; *) fail "dpkg still knows vortellibus after dpkg -P ($status)" ;; esac
  echo "package install: installed, ran, removed and purged ($(basename "$deb"))"
  exit 0
  ;;
contents) ;;
*) fail "unknown mode $mode" ;;
esac

[ "$(dpkg-deb -f "$deb" Package)" = vortellibus ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
names=$(sed 's/([^)]*)//g; s/[,|]/ /g' <<<"$depends")
for needed in libcups2 libc6 libstdc++6 libtinfo6; do
  grep -qxF "$needed" <(tr ' ' '\n' <<<"$names") || fail "Depends lacks $needed: $depends"
done
# No maintainer script: the package only places files.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
[ "$control" = "control md5sums " ] || fail "control members: $control"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for f in "${files[@]}"; do
  [ -f "$root/$f" ] || fail "missing $f"
done
for page in profasc CHARTASC EVALASC; do
  cmp -s "$root/usr/share/vortellibus/$page" "$source/profit/pages/$page" || fail "$page differs from the source"
done
# Nothing else besides these (and the folders holding them).
extra=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort | grep -vxF -f <(printf '%s\n' "${files[@]}") || true)
[ -z "$extra" ] || fail "unexpected files: $extra"

# The terminal description library is a shared library of the system, the C++ runtime is built in (its
# unwinder asks the dynamic loader itself for the frame tables).
for program in calcmain monsetup; do
  needed=$(readelf -d "$root/usr/bin/$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | grep -vx 'ld-linux-x86-64\.so\.2' | sort | tr '\n' ' ')
  [ "$needed" = "libc.so.6 libtinfo.so.6 " ] || fail "$program needs: $needed"
done
# Depends asks for a libc as new as the programs need: the newest GLIBC_2.N they name, and 2.36
# for packed relocations (GLIBC_ABI_DT_RELR), a version with no symbol that dpkg-shlibdeps
# does not see.
libc_floor=$(tr ',' '\n' <<<"$depends" | sed -n 's/^ *libc6 (>= \([0-9.]*\)).*/\1/p' | sort -V | tail -1)
[ -n "$libc_floor" ] || fail "Depends names no libc6 version: $depends"
for program in calcmain monsetup; do
  versions=$(readelf -V "$root/usr/bin/$program" | grep -o 'Name: GLIBC_[A-Z0-9_.]*' | sed 's/^Name: //')
  need=$(sed -n 's/^GLIBC_\([0-9.]*\)$/\1/p' <<<"$versions" | sort -V | tail -1)
  if grep -qx GLIBC_ABI_DT_RELR <<<"$versions"; then need=$(printf '%s\n' "$need" 2.36 | sort -V | tail -1); fi
  [ "$(printf '%s\n' "$need" "$libc_floor" | sort -V | tail -1)" = "$libc_floor" ] ||
    fail "$program needs libc $need, Depends asks for libc6 (>= $libc_floor): $depends"
done

# Compressed documents as Debian wants them (gzip -9n: no name, no time stamp), and the
# changelog's version is the package's.
for gz in usr/share/man/man1/calcmain.1.gz usr/share/man/man1/monsetup.1.gz usr/share/doc/vortellibus/changelog.gz; do
  gzip -t "$root/$gz" || fail "$gz is not whole"
  header=$(od -An -tx1 -N10 "$root/$gz" | tr -d ' \n')
  [ "${header:6:10}" = 0000000000 ] || fail "$gz keeps a name or a time stamp: $header"
done
cmp -s <(gzip -dc "$root/usr/share/man/man1/calcmain.1.gz") "$source/doc/calcmain.1" || fail "calcmain.1.gz"
cmp -s <(gzip -dc "$root/usr/share/man/man1/monsetup.1.gz") "$source/doc/monsetup.1" || fail "monsetup.1.gz"
# Each manual page's synopsis names every option its OPTIONS section describes.
section() {  # section NAME PAGE: the lines of the page's section NAME
  awk -v name="$1" '/^\.SH / { inside = ($2 == name) ; next } inside' "$2"
}
options_in() { grep -oE '\\-\\-[a-z]+(\\-[a-z]+)*' | tr -d '\\' | sort -u; }
for page in calcmain monsetup; do
  described=$(section OPTIONS "$source/doc/$page.1" | options_in)
  [ -n "$described" ] || fail "doc/$page.1 describes no option"
  missing=$(comm -23 <(echo "$described") <(section SYNOPSIS "$source/doc/$page.1" | options_in))
  [ -z "$missing" ] || fail "the synopsis of doc/$page.1 leaves out: $(echo $missing)"
done
first=$(gzip -dc "$root/usr/share/doc/vortellibus/changelog.gz" | head -1)
[ "$first" = "vortellibus ($version) unstable; urgency=medium" ] || fail "changelog starts: $first"
head -1 "$root/usr/share/doc/vortellibus/copyright" |
  grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' || fail "copyright format"

# Every dependency is a package of this system, and the programs find their libraries.
for dep in $names; do
  dpkg-query -W -f='${Status}' "$dep" 2>/dev/null | grep -q 'install ok installed' || fail "dependency $dep is not installed here"
done
[ "$("$root/usr/bin/monsetup" --version)" = "monsetup $version" ] || fail "monsetup --version"
[ "$("$root/usr/bin/calcmain" --version)" = "calcmain $version" ] || fail "calcmain --version"
for program in calcmain monsetup; do
  help=$("$root/usr/bin/$program" --help)
  grep -q "^Usage: $program" <<<"$help" || fail "$program --help"
  # The real pages folder of this tree, without dot-dots.
  grep -qxF "  $root/usr/share/vortellibus" <<<"$help" || fail "$program --help does not name $root/usr/share/vortellibus"
done
for page in calcmain monsetup; do
  command -v man >/dev/null || break  # man-db is not part of a minimal system
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done

# The unpacked programs run: the monitor question, the hand-over and the main menu; and from
# an empty folder the profit screens show the three pages of the unpacked share folder.
"$python" "$source/tests/e2e/launcher_e2e.py" "$root/usr/bin"
empty=$scratch/empty
mkdir "$empty"
(cd "$empty" && "$python" "$source/tests/e2e/installed_pages_e2e.py" "$root/usr/bin" "$source/profit/pages")
echo "package: ok ($(basename "$deb"))"
