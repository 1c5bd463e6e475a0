#!/usr/bin/env bash
# Printing on a machine that has no printer: runs a command, and when there is no default
# print destination, a private print scheduler beside it whose one queue files each printout
# as a text file, so that choice 5 of the tape's sub menu has somewhere to print.
#
#   scripts/print-spooler.sh run OUTDIR COMMAND [ARG...]
#       If the machine has a default destination (lpstat -d names one), runs COMMAND as it
#       is: calcmain prints there. Otherwise starts a scheduler in a new folder of its own
#       under $TMPDIR (or /tmp) that only this user can reach, and runs COMMAND with
#       CUPS_SERVER and LPDEST pointing at its queue "tape"; each printout lands as
#       OUTDIR/printout-N.txt (the first free N: an earlier printout is never replaced),
#       bytes as sent, its mode 0666 less the umask. When COMMAND ends, the scheduler is
#       stopped and its folder removed; the exit status is COMMAND's.
#       The scheduler and COMMAND are children of this script and end with it, also when it
#       is killed outright (SIGKILL); then only the scheduler's folder is left behind.
#
# For example:
#   scripts/print-spooler.sh run "$PWD" build/calcmain
#
# Needs the Debian packages cups, cups-client, python3 and util-linux.
set -euo pipefail

private=$(cd "$(dirname "$0")/../tests/cups" && pwd)/private-cupsd.sh
queue=tape

has_default_destination() {
  command -v lpstat >/dev/null || return 1
  LC_ALL=C timeout 10 lpstat -d 2>/dev/null | grep -q '^system default destination: '
}

# Runs the command so that it ends with this script: the terminal program restores the
# terminal on SIGHUP as when its terminal goes away.
run_command() {
  setpriv --pdeathsig HUP -- "$@"
}

run() {
  [ $# -ge 2 ] || { echo "usage: $0 run OUTDIR COMMAND [ARG...]" >&2; exit 2; }
  local outdir=$1
  shift
  if has_default_destination; then
    exec "$@"
  fi

  local base=${TMPDIR:-/tmp}
  # The socket's path must stay short.
  [ ${#base} -le 60 ] || base=/tmp
  spool=$(mktemp -d "$base/vortellibus-print.XXXXXX")
  scheduler=
  trap stop_scheduler EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  "$private" serve "$spool/scheduler" &
  scheduler=$!

  local settings status=0
  if settings=$("$private" queue "$spool/scheduler" "$outdir" "$queue"); then
    eval "$settings"
    export LPDEST=$queue
    echo "run: no default printer; printed tapes are filed in $outdir" >&2
  else
    echo "run: printing is not available (the print scheduler did not start)" >&2
    stop_scheduler
  fi
  run_command "$@" || status=$?
  exit "$status"
}

# Stops the scheduler (forcibly when it has not ended within ten seconds) and removes its folder.
stop_scheduler() {
  if [ -n "${scheduler:-}" ]; then
    kill -TERM "$scheduler" 2>/dev/null || true
    local tries=200
    while kill -0 "$scheduler" 2>/dev/null && [ "$tries" -gt 0 ]; do
      sleep 0.05
      tries=$((tries - 1))
    done
    kill -KILL "$scheduler" 2>/dev/null || true
    wait "$scheduler" 2>/dev/null || true
    scheduler=
  fi
  rm -rf "$spool"
}

case "${1:-}" in
  run) shift; run "$@" ;;
  *)
    echo "usage: $0 run OUTDIR COMMAND [ARG...]" >&2
    exit 2
    ;;
esac
