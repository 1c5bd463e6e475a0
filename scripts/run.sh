#!/usr/bin/env bash
# Sets up, builds and starts the calculator: monsetup, in a working folder outside the
# source tree that holds the colour file and the three text pages (created on the first
# run and kept). On a machine without a default printer each printed tape is filed in the
# working folder as a text file. Arguments are handed to monsetup.
#
#   scripts/run.sh [ARGUMENTS FOR MONSETUP]
#   scripts/run.sh --tapes [YYYY-MM]        list the tapes kept (no screen)
#   scripts/run.sh --tape N [YYYY-MM]       write tape N as its printout (no screen)
#
# The folder used is changed into first and then checked as it is held: the checks walk up
# from it by "..", so no name can be swapped between the check and the use, and a link in the
# path is judged by the folders it leads to. The programs get it as their current folder.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
caller=$PWD

# The working folder: $XDG_DATA_HOME/vortellibus, by default ~/.local/share/vortellibus.
data=${XDG_DATA_HOME:-}
case "$data" in
  /*) ;;
  *)
    if [ -z "${HOME:-}" ]; then
      echo "run: HOME is not set and XDG_DATA_HOME names no absolute folder: there is no working folder" >&2
      exit 1
    fi
    data=$HOME/.local/share
    ;;
esac
work=$data/vortellibus
me=$(id -u)
my_group=$(id -g)
my_name=$(id -un 2>/dev/null || true)

# Reading the kept tapes back: the roll of the working folder, or of VORTELLIBUS_KEEP_TAPES.
reading=""
case "${1:-}" in
  --tapes|--tape) reading=yes ;;
esac
if [ -n "$reading" ]; then
  folder=${VORTELLIBUS_KEEP_TAPES:-$work}
  case "$folder" in /*) ;; *) folder=$caller/$folder ;; esac
  what="the folder of the kept tapes"
else
  folder=$work
  what="the working folder"
fi

refuse() {
  printf 'run: %s %q cannot be used: %s\n' "$what" "$folder" "$1" >&2
  exit 1
}

# "device:inode" of a folder, or nothing when it cannot be looked at.
identity() { stat -L -c '%d:%i' -- "$1" 2>/dev/null || true; }

# Whether the group is the user's private group: the user's primary group, with no other member
# (listed in the group, or having it as the primary group).
private_group() {
  [ "$1" = "$my_group" ] || return 1
  local members
  members=$(getent group "$1" | cut -d: -f4) || members=""
  [ -z "$members" ] || [ "$members" = "$my_name" ] || return 1
  ! getent passwd | awk -F: -v g="$1" -v u="$me" '$4 == g && $3 != u { found = 1 } END { exit !found }'
}

# Judges a folder above the one used (reached from the current folder by the path given): it
# must be the user's or root's, and neither its group nor others may write it, unless it is
# root's and sticky (as /tmp is), or the group is the user's private group. Sets id.
judge_above() {
  local owner group mode shown
  read -r id owner group mode < <(stat -c '%d:%i %u %g %a' -- "$1" 2>/dev/null) ||
    refuse "a folder above it cannot be looked at"
  shown=$(cd -P -- "$1" 2>/dev/null && pwd -P) || shown=$1
  shown=$(printf %q "$shown")
  [ "$owner" = "$me" ] || [ "$owner" = 0 ] ||
    refuse "the folder above it, $shown, belongs to another user (uid $owner)"
  if [ "$owner" = 0 ] && (( (8#$mode & 8#1000) != 0 )); then return; fi
  (( (8#$mode & 8#002) == 0 )) || refuse "others may write the folder above it, $shown (mode $mode)"
  (( (8#$mode & 8#020) == 0 )) || private_group "$group" ||
    refuse "the group $group, not yours alone, may write the folder above it, $shown (mode $mode)"
}

# Judges the folders above the current one, walking up by "..", up to the home folder (or to /
# when the current folder lies outside it).
check_above() {
  local home_id="" root_id up=".." id
  [ -n "${HOME:-}" ] && home_id=$(identity "$HOME")
  root_id=$(identity /)
  id=$(identity .)
  while [ "$id" != "$home_id" ] && [ "$id" != "$root_id" ]; do
    judge_above "$up"
    up=$up/..
  done
}

# Changes into the folder and checks it as held: a folder of the user's that neither group nor
# others may write, under folders judged as above. A folder still missing has the folders above
# it judged from the nearest that exists, which this step then holds.
hold() {
  if [ -L "$folder" ]; then refuse "it is a symbolic link"; fi
  if [ -e "$folder" ]; then
    [ -d "$folder" ] || refuse "it is not a folder"
    cd -P -- "$folder" 2>/dev/null || refuse "it cannot be entered"
    local owner mode
    read -r owner mode < <(stat -c '%u %a' .) || refuse "it cannot be looked at"
    [ "$owner" = "$me" ] || refuse "it belongs to another user (uid $owner)"
    (( (8#$mode & 8#022) == 0 )) || refuse "group or others may write it (mode $mode)"
  else
    local nearest id
    nearest=$(dirname -- "$folder")
    while [ ! -d "$nearest" ]; do nearest=$(dirname -- "$nearest"); done
    cd -P -- "$nearest" 2>/dev/null || refuse "the folder above it, $(printf %q "$nearest"), cannot be entered"
    judge_above .
  fi
  check_above
}

quietly() {
  local log
  if ! log=$("$@" 2>&1); then
    printf '%s\n' "$log" >&2
    return 1
  fi
}
# The set-up and the build, in the source tree; this shell stays in the folder it holds.
build() {
  (
    cd "$source"
    scripts/setup.sh run
    quietly cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALC_TESTS=OFF -DCALC_BENCHMARKS=OFF
    quietly cmake --build build -j "$(nproc)" --target calcmain monsetup calc_spooler
  )
}

if [ -n "$reading" ]; then
  if [ ! -e "$folder" ] && [ ! -L "$folder" ]; then
    hold  # the folders above it are checked all the same
    printf 'run: no tapes are kept in %q: the folder does not exist\n' "$folder" >&2
    exit 1
  fi
  hold
  # Built only when nothing is built yet: reading needs no newer program.
  [ -x "$source/build/calcmain" ] || build
  # The roll of the folder held, as calcmain's current folder.
  exec env -u VORTELLIBUS_KEEP_TAPES "$source/build/calcmain" "$@"
fi

# Checked before anything is set up or built; checked again once it is held.
(hold)

# Where printouts go, said first: a folder named by --print-folder (the last one given) or by
# VORTELLIBUS_PRINT_FOLDER; else the machine's default print destination when it has one; else
# the working folder itself. A folder named relative is taken from where the command was
# started, and handed on as a full path.
print_folder=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --print-folder=?*) print_folder=${1#--print-folder=} ;;
    --print-folder)
      if [ $# -gt 1 ]; then
        print_folder=$2
        shift
      else
        args+=("$1")  # monsetup refuses it, naming the option
        shift
        continue
      fi
      ;;
    *) args+=("$1") ; shift ; continue ;;
  esac
  case "$print_folder" in /*) ;; *) print_folder=$caller/$print_folder ;; esac
  args+=("--print-folder=$print_folder")
  shift
done
set -- ${args[@]+"${args[@]}"}

has_default_destination() {
  command -v lpstat >/dev/null || return 1
  destination=$(LC_ALL=C timeout 10 lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')
  [ -n "$destination" ]
}
said_folder() {
  if [ -d "$1" ]; then
    printf 'run: printed tapes are filed in %q\n' "$1" >&2
  else
    printf 'run: printed tapes are to be filed in %q, which does not exist: printing says PRINTER NOT READY until it does\n' "$1" >&2
  fi
}
filing_in_work=""
if [ -n "$print_folder" ]; then
  said_folder "$print_folder"
elif [ -n "${VORTELLIBUS_PRINT_FOLDER:-}" ]; then
  case "$VORTELLIBUS_PRINT_FOLDER" in
    /*) ;;
    *) export VORTELLIBUS_PRINT_FOLDER=$caller/$VORTELLIBUS_PRINT_FOLDER ;;
  esac
  said_folder "$VORTELLIBUS_PRINT_FOLDER"
elif has_default_destination; then
  # The one the user chose, as the print client chooses it, else the machine's default.
  printf 'run: printed tapes go to the print destination %q\n' "${LPDEST:-${PRINTER:-$destination}}" >&2
else
  filing_in_work=yes
  printf 'run: no default printer; printed tapes are filed in %q\n' "$work" >&2
fi

build

# Made private when new (the folders above it as the umask gives), then held and checked.
mkdir -p -- "$data"
[ -d "$work" ] || mkdir -m 0700 -- "$work"
hold
for page in profasc CHARTASC EVALASC; do
  [ -e "$page" ] || cp -- "$source/profit/pages/$page" "./$page"
done

# Both programs get the working folder as their current folder, ".", never as a path to look up
# again; calcmain holds it open from its start. Nothing runs beside the program: it takes this
# command's place, so signals sent to the command reach it.
[ -z "$filing_in_work" ] || export VORTELLIBUS_PRINT_FOLDER=.
# Every tape is kept in the working folder's monthly roll (tapes-YYYY-MM.txt), to be listed and
# printed again later: "scripts/run.sh --tapes" and "scripts/run.sh --tape N".
case "${VORTELLIBUS_KEEP_TAPES:-}" in
  "") export VORTELLIBUS_KEEP_TAPES=. ;;
  /*) ;;
  *) export VORTELLIBUS_KEEP_TAPES=$caller/$VORTELLIBUS_KEEP_TAPES ;;
esac
exec "$source/build/monsetup" "$@"
