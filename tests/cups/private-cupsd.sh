#!/usr/bin/env bash
# A private print scheduler that touches nothing outside its own folder and that only the
# user who started it can reach: for the printing tests and the benchmarks.
#
#   private-cupsd.sh serve DIR
#       Runs the scheduler in the foreground until it is stopped (SIGTERM) or until the
#       process that ran this command ends, however it ends (SIGKILL included): run it as a
#       direct child of the process that owns it. DIR must not exist yet (or be empty); it is
#       made 0700 and holds every file of the scheduler. The socket is DIR/sock/cups.sock
#       (DIR must be short, under 90 characters). Only the user running this command may
#       list, add, change or print: other local users cannot enter DIR, and the policy turns
#       away every request not authenticated as this user by the socket's peer credentials.
#       The scheduler's own messages go to DIR/log/.
#   private-cupsd.sh queue DIR OUTDIR [QUEUE]
#       Waits until the scheduler serving DIR answers (at most 30 s), checks that DIR and its
#       socket folder are still the user's own and closed to others, then adds QUEUE (default
#       "tape") as the default destination, filing each printout in OUTDIR (made if need be) as
#       printout-N.txt (the first free N; an existing file is never replaced or followed),
#       with the mode 0666 less the current umask. Prints the environment a client needs:
#           export CUPS_SERVER=DIR/sock/cups.sock
#   private-cupsd.sh device-uri OUTDIR
#       Prints the device URI of a queue filing in OUTDIR under the current umask.
#   private-cupsd.sh with OUTDIR COMMAND [ARG...]
#       Runs COMMAND beside a scheduler of its own: serves in a new folder under TMPDIR (under
#       /tmp when TMPDIR is too long for the socket), adds the queue "tape" filing in OUTDIR,
#       runs COMMAND with CUPS_SERVER and LPDEST=tape in its environment, then stops the
#       scheduler and removes its folder, and ends with COMMAND's status. Killed, even by
#       SIGKILL, it takes the scheduler with it.
#
# For example:
#   tests/cups/private-cupsd.sh with "$PWD" lp -o raw tape.txt
# or, step by step, as the programs that drive it from their own language do:
#   tests/cups/private-cupsd.sh serve /tmp/prn & scheduler=$!
#   eval "$(tests/cups/private-cupsd.sh queue /tmp/prn "$PWD")"
#   ...
#   kill "$scheduler"; wait "$scheduler"
#
# Needs the Debian packages cups, cups-client, python3 and util-linux (setpriv).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
self=$here/$(basename "$0")
sbin_path() { PATH="$PATH:/usr/sbin:/sbin" command -v "$1"; }

absolute() {
  case "$1" in /*) printf '%s\n' "$1" ;; *) printf '%s/%s\n' "$PWD" "$1" ;; esac
}

# Percent-encodes every byte outside [A-Za-z0-9/._~-].
uri_encode() {
  local LC_ALL=C text=$1 out='' c i
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case "$c" in
      [A-Za-z0-9/._~-]) out+=$c ;;
      *) printf -v c '%%%02X' "'$c"; out+=$c ;;
    esac
  done
  printf '%s\n' "$out"
}

device_uri() {
  local outdir
  outdir=$(cd "$1" && pwd -P)
  printf 'printout:%s?umask=%s&group=%s\n' "$(uri_encode "$outdir")" "$(umask)" "$(id -g)"
}

serve() {
  local dir cupsd user
  [ $# -eq 1 ] || { echo "usage: $0 serve DIR" >&2; exit 2; }
  dir=$(absolute "$1")
  if [ ${#dir} -gt 90 ]; then
    echo "$0: $dir is too long a path for the scheduler's socket" >&2
    exit 1
  fi
  if [ -e "$dir" ] || [ -L "$dir" ]; then
    if [ ! -d "$dir" ] || [ -L "$dir" ] || [ -n "$(ls -A "$dir")" ] || [ ! -O "$dir" ]; then
      echo "$0: $dir is not a new, empty folder of this user" >&2
      exit 1
    fi
    chmod 0700 "$dir"
  else
    mkdir -m 0700 "$dir"
  fi
  cupsd=$(sbin_path cupsd) || { echo "$0: cupsd not found (install cups)" >&2; exit 1; }
  command -v setpriv >/dev/null || { echo "$0: setpriv not found (install util-linux)" >&2; exit 1; }
  user=$(id -un) || { echo "$0: this user has no name the scheduler could admit" >&2; exit 1; }

  # The scheduler sets the modes of the folders it knows (ServerRoot and the rest, the
  # socket itself world-writable); the socket's own folder is not one of them.
  mkdir -m 0700 "$dir/sock"
  mkdir -p "$dir"/{conf,spool,tmp,state,cache,log,bin/backend}
  local sub
  for sub in filter daemon cgi-bin notifier driver monitor; do
    if [ -e "/usr/lib/cups/$sub" ]; then ln -s "/usr/lib/cups/$sub" "$dir/bin/$sub"; fi
  done
  # Mode 0700: the scheduler runs the backend as its own user, never as another one.
  install -m 0700 "$here/printout-backend" "$dir/bin/backend/printout"

  cat >"$dir/conf/cupsd.conf" <<CONF
Listen $dir/sock/cups.sock
LogLevel warn
Browsing Off
WebInterface No
DefaultAuthType Basic
<Location />
  AuthType Default
  Require user $user
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    AuthType Default
    Require user $user
  </Limit>
</Policy>
CONF
  cat >"$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
ServerBin $dir/bin
RequestRoot $dir/spool
TempDir $dir/tmp
StateDir $dir/state
CacheDir $dir/cache
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
CONF

  exec </dev/null >>"$dir/log/cupsd.out" 2>&1
  # The parent-death signal ends the scheduler with the process that started it; the
  # second step checks that this parent was still there once the signal was armed.
  exec setpriv --pdeathsig TERM -- "$self" _exec-if-parent "$PPID" \
    "$cupsd" -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf"
}

exec_if_parent() {
  local parent=$1
  shift
  [ "$PPID" = "$parent" ] || exit 1
  exec "$@"
}

queue() {
  local dir outdir queue sock lpadmin lpstat out mode
  [ $# -ge 2 ] || { echo "usage: $0 queue DIR OUTDIR [QUEUE]" >&2; exit 2; }
  dir=$(absolute "$1")
  outdir=$2
  queue=${3:-tape}
  sock=$dir/sock/cups.sock
  lpadmin=$(sbin_path lpadmin) || { echo "$0: lpadmin not found (install cups-client)" >&2; exit 1; }
  lpstat=$(sbin_path lpstat) || { echo "$0: lpstat not found (install cups-client)" >&2; exit 1; }
  export CUPS_SERVER=$sock

  local tries=600
  until [ -S "$sock" ] && LC_ALL=C timeout 10 "$lpstat" -r 2>/dev/null | grep -q '^scheduler is running'; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      echo "$0: the scheduler in $dir did not answer" >&2
      exit 1
    fi
    sleep 0.05
  done
  for folder in "$dir" "$dir/sock"; do
    mode=$(stat -c '%a %u' "$folder")
    if [ "$mode" != "700 $(id -u)" ] || [ -L "$folder" ]; then
      echo "$0: $folder is open to other users ($mode)" >&2
      exit 1
    fi
  done

  local uri
  mkdir -p "$outdir"
  uri=$(device_uri "$outdir")
  if ! out=$("$lpadmin" -p "$queue" -E -v "$uri" -m raw 2>&1) ||
     ! out=$("$lpadmin" -d "$queue" 2>&1); then
    echo "$0: cannot set up queue $queue: $out" >&2
    exit 1
  fi
  printf 'export CUPS_SERVER=%q\n' "$sock"
}

# The scheduler and the folder of "with", ended and removed however the shell ends.
with_spool=
with_scheduler_pid=
end_with() {
  if [ -n "$with_scheduler_pid" ]; then
    kill -TERM "$with_scheduler_pid" 2>/dev/null || true
    wait "$with_scheduler_pid" 2>/dev/null || true
  fi
  [ -z "$with_spool" ] || rm -rf "$with_spool"
}

with_scheduler() {
  local outdir base client status=0
  [ $# -ge 2 ] || { echo "usage: $0 with OUTDIR COMMAND [ARG...]" >&2; exit 2; }
  outdir=$1
  shift
  base=${TMPDIR:-/tmp}
  [ ${#base} -le 60 ] || base=/tmp
  trap end_with EXIT
  with_spool=$(mktemp -d "$base/calc-print.XXXXXX")
  "$self" serve "$with_spool/scheduler" &
  with_scheduler_pid=$!
  client=$("$self" queue "$with_spool/scheduler" "$outdir")
  eval "$client"
  export LPDEST=tape
  "$@" || status=$?
  exit "$status"
}

case "${1:-}" in
  serve) shift; serve "$@" ;;
  with) shift; with_scheduler "$@" ;;
  queue) shift; queue "$@" ;;
  device-uri) shift; [ $# -eq 1 ] || { echo "usage: $0 device-uri OUTDIR" >&2; exit 2; }; device_uri "$1" ;;
  _exec-if-parent) shift; exec_if_parent "$@" ;;
  *) echo "usage: $0 serve DIR | queue DIR OUTDIR [QUEUE] | device-uri OUTDIR | with OUTDIR COMMAND [ARG...]" >&2
     exit 2 ;;
esac
