#!/usr/bin/env bash
# scripts/setup.sh for a user without root, with a package missing: with no sudo, and with a
# sudo that wants a password (and no one to type it), each of its two sets stops with one
# message naming the missing packages and the apt-get line, and fails; sudo is never left to
# ask. Stand-ins for dpkg-query, id and sudo make any user such a user.
set -euo pipefail
setup=$(cd "$(dirname "$0")/../.." && pwd)/scripts/setup.sh
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$fake/bin"
# Every package but cmake is installed.
cat >"$fake/bin/dpkg-query" <<'END'
#!/bin/sh
for last; do :; done
[ "$last" = cmake ] && exit 1
echo 'install ok installed'
END
printf '#!/bin/sh\n[ "$1" = -u ] && { echo 1000; exit 0; }\nexec /usr/bin/id "$@"\n' >"$fake/bin/id"
printf '#!/bin/sh\necho "asked: $*" >>"%s/sudo.log"\n[ "$1" = -n ] && { echo "sudo: a password is required" >&2; exit 1; }\nread answer\n' \
  "$fake" >"$fake/bin/sudo.asks"
chmod 755 "$fake/bin/dpkg-query" "$fake/bin/id" "$fake/bin/sudo.asks"

for set in run test; do
  for sudo in none asks; do
    rm -f "$fake/bin/sudo"
    [ "$sudo" = none ] || cp "$fake/bin/sudo.asks" "$fake/bin/sudo"
    status=0
    PATH="$fake/bin:/usr/bin:/bin" timeout 30 "$setup" "$set" </dev/null >"$fake/out" 2>&1 || status=$?
    what="setup.sh $set, sudo $sudo"
    [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "$what: exit status $status"
    grep -q 'missing: cmake$' "$fake/out" || fail "$what: cmake is not named: $(cat "$fake/out")"
    grep -qx '  apt-get install cmake' "$fake/out" || fail "$what: no apt-get line: $(cat "$fake/out")"
    ! grep -q '^sudo:' "$fake/out" || fail "$what: a bare sudo error: $(cat "$fake/out")"
    if [ -e "$fake/sudo.log" ]; then
      ! grep -qv '^asked: -n true$' "$fake/sudo.log" || fail "$what: sudo asked for more: $(cat "$fake/sudo.log")"
      rm "$fake/sudo.log"
    fi
  done
done
echo "setup without rights: the missing package and the apt-get line, a failure, no sudo prompt"
