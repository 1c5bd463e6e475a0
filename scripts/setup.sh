#!/usr/bin/env bash
# Installs the Debian packages a command needs that are not installed yet, and says which.
#   scripts/setup.sh run    what building and running the programs need
#   scripts/setup.sh test   that and what the tests, benchmarks, packaging and fuzzing need (the default)
# Installing needs root or sudo without a password; without either it names the missing
# packages and the line that installs them, and fails.
set -euo pipefail

run_packages=(
  g++ cmake ninja-build pkg-config          # compiler and build
  libncurses-dev                            # the terminal description's header (the programs link libtinfo)
  libcups2-dev cups-client                  # printing through the system's print spooler
)
test_packages=(
  cups                                      # the private print scheduler of the printing tests
  libgtest-dev libgmock-dev libbenchmark-dev  # tests and benchmarks
  python3 python3-pexpect python3-pyte strace  # end-to-end tests through a pseudo-terminal
  dpkg-dev file lintian                     # packaging and its checks
  clang libclang-rt-14-dev valgrind         # the sanitizer build, fuzzing (libFuzzer) and leak checks
  dosfstools                                # a FAT image for printing into a folder on FAT
)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: scripts/setup.sh [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all needed packages are installed"
  exit 0
fi

# Root installs; otherwise sudo, but only when it needs no password: asking for one with no
# one to answer would hang or fail with a word of its own.
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true >/dev/null 2>&1 </dev/null; then
    sudo=(sudo -n)
  else
    {
      echo "setup: these Debian packages are missing: ${missing[*]}"
      echo "setup: installing them needs root or sudo; as root, run:"
      echo "  apt-get install ${missing[*]}"
    } >&2
    exit 1
  fi
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq </dev/null
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
