#!/usr/bin/env bash
# Printing on a machine that has no printer: when there is no default print destination,
# starts a private print scheduler whose one queue files each printout as a text file, so
# that choice 5 of the tape's sub menu has somewhere to print.
#
#   eval "$(scripts/print-spooler.sh start DIR [OUTDIR])"
#       If the machine has a default destination (lpstat -d names one), does nothing and
#       prints nothing: calcmain prints there. Otherwise starts a scheduler whose files all
#       live in DIR (a new or empty folder) and prints the environment to export:
#           export CUPS_SERVER=DIR/cups.sock
#           export LPDEST=tape
#       Each printout then lands as OUTDIR/printout-N.txt (OUTDIR defaults to the current
#       folder), bytes as sent, CR LF line ends included.
#   scripts/print-spooler.sh stop DIR
#       Stops the scheduler started in DIR, if one was started. DIR is left in place.
#
# For example:
#   spool=$(mktemp -d)
#   eval "$(scripts/print-spooler.sh start "$spool")"
#   build/calcmain
#   scripts/print-spooler.sh stop "$spool"
#
# Needs the Debian packages cups and cups-client (scripts/setup.sh installs them).
set -euo pipefail

private=$(cd "$(dirname "$0")/../tests/cups" && pwd)/private-cupsd.sh
queue=tape

has_default_destination() {
  command -v lpstat >/dev/null || return 1
  LC_ALL=C timeout 10 lpstat -d 2>/dev/null | grep -q '^system default destination: '
}

case "${1:-}" in
  start)
    [ $# -ge 2 ] || { echo "usage: $0 start DIR [OUTDIR]" >&2; exit 2; }
    has_default_destination && exit 0
    "$private" start "$2" "${3:-$PWD}" "$queue"
    echo "export LPDEST=$queue"
    ;;
  stop)
    [ $# -ge 2 ] || { echo "usage: $0 stop DIR" >&2; exit 2; }
    "$private" stop "$2"
    ;;
  *)
    echo "usage: $0 start DIR [OUTDIR] | stop DIR" >&2
    exit 2
    ;;
esac
