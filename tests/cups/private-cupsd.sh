#!/usr/bin/env bash
# A private print scheduler that touches nothing outside its own folder: for the printing
# tests, and for trying printing on a machine that has no printer.
#
#   private-cupsd.sh start DIR OUTDIR [QUEUE]
#       Starts a scheduler whose files all live in DIR (a new or empty folder; its path
#       must be short, under 97 characters, for the socket), listening only on the socket
#       DIR/cups.sock, with one queue QUEUE (default "tape") as its default destination.
#       Each printout is filed as OUTDIR/printout-JOB.txt, bytes as sent. Prints the
#       environment a client needs, one "export NAME=VALUE" a line:
#           eval "$(tests/cups/private-cupsd.sh start /tmp/prn "$PWD")"
#   private-cupsd.sh stop DIR
#       Stops the scheduler started in DIR and waits until it has gone. DIR is left in
#       place.
#
# Needs the Debian packages cups and cups-client (scripts/setup.sh installs them).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
sbin_path() { PATH="$PATH:/usr/sbin:/sbin" command -v "$1"; }

start() {
  local dir outdir queue
  [ $# -ge 2 ] || { echo "usage: $0 start DIR OUTDIR [QUEUE]" >&2; exit 2; }
  case "$1" in /*) dir=$1 ;; *) dir=$PWD/$1 ;; esac
  if [ ${#dir} -gt 96 ]; then
    echo "$0: $dir is too long a path for the scheduler's socket" >&2
    exit 1
  fi
  mkdir -p "$1" "$2"
  dir=$(cd "$1" && pwd)
  outdir=$(cd "$2" && pwd)
  queue=${3:-tape}
  if [ -e "$dir/cupsd.conf" ]; then
    echo "$0: $dir already holds a scheduler" >&2
    exit 1
  fi

  local cupsd lpadmin system_bin
  cupsd=$(sbin_path cupsd) || { echo "$0: cupsd not found (install cups)" >&2; exit 1; }
  lpadmin=$(sbin_path lpadmin) || { echo "$0: lpadmin not found (install cups-client)" >&2; exit 1; }
  system_bin=/usr/lib/cups

  mkdir -p "$dir"/{spool,tmp,state,cache,log,bin/backend}
  for sub in filter daemon cgi-bin notifier driver monitor; do
    if [ -e "$system_bin/$sub" ]; then ln -s "$system_bin/$sub" "$dir/bin/$sub"; fi
  done
  # At mode 0700 the scheduler runs the backend as its own user.
  install -m 0700 "$here/printout-backend" "$dir/bin/backend/printout"

  cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
Browsing Off
WebInterface No
DefaultAuthType None
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
ServerBin $dir/bin
RequestRoot $dir/spool
TempDir $dir/tmp
StateDir $dir/state
CacheDir $dir/cache
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
CONF

  # Without -f the scheduler returns once it is listening.
  "$cupsd" -c "$dir/cupsd.conf" -s "$dir/cups-files.conf"

  local out
  export CUPS_SERVER="$dir/cups.sock"
  if ! out=$("$lpadmin" -p "$queue" -E -v "printout:$outdir" -m raw 2>&1) ||
     ! out=$("$lpadmin" -d "$queue" 2>&1); then
    echo "$0: cannot set up queue $queue: $out" >&2
    stop "$dir"
    exit 1
  fi
  echo "export CUPS_SERVER=$dir/cups.sock"
}

stop() {
  local dir pid state
  [ $# -ge 1 ] || { echo "usage: $0 stop DIR" >&2; exit 2; }
  dir=$1
  [ -f "$dir/state/cupsd.pid" ] || return 0
  pid=$(cat "$dir/state/cupsd.pid")
  rm -f "$dir/state/cupsd.pid"
  kill -TERM "$pid" 2>/dev/null || return 0
  # The scheduler is not our child: watch its state until it has exited (or is a zombie).
  for _ in $(seq 1 1000); do
    state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -c1) || true
    case "$state" in '' | Z | X) return 0 ;; esac
    sleep 0.01
  done
  echo "$0: scheduler $pid in $dir did not stop" >&2
  return 1
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop) shift; stop "$@" ;;
  *) echo "usage: $0 start DIR OUTDIR [QUEUE] | stop DIR" >&2; exit 2 ;;
esac
