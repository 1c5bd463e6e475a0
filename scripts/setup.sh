#!/usr/bin/env bash
# Installs the Debian packages the project needs that are not installed yet, and says which.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config          # compiler and build
  libncurses-dev                            # the terminal (wide-character ncurses)
  libcups2-dev cups cups-client             # printing through the system's print spooler
  libgtest-dev libgmock-dev libbenchmark-dev  # tests and benchmarks
  python3 python3-pexpect python3-pyte strace  # end-to-end tests through a pseudo-terminal
  dpkg-dev file lintian                     # packaging and its checks
  clang libclang-rt-14-dev valgrind         # fuzzing (libFuzzer) and leak checks
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all needed packages are installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
