#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL server: installs the server from the distribution's
# packages if it is missing, starts it as an unprivileged user on a socket in a temporary folder
# and a free loopback port, and stops and removes it when the command ends, however it ends.
#
#   scripts/with-postgres.sh COMMAND [ARGUMENTS...]
#
# The command finds the server in KOVRANO_TEST_DATABASE (postgresql://USER@127.0.0.1:PORT/DBNAME)
# and the password in PGPASSWORD, where the PostgreSQL client library looks for it.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENTS...]" >&2
  exit 2
fi

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

find_bin() {
  local dir
  for dir in /usr/lib/postgresql/*/bin; do
    [ -x "$dir/initdb" ] && { echo "$dir"; return 0; }
  done
  return 1
}

if ! bin=$(find_bin); then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends postgresql >/dev/null
  bin=$(find_bin)
fi

# The server refuses to run as root: it runs as an ordinary user.
runner=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=kovrano-test-pg
  if ! id "$owner" >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin "$owner" 2>/dev/null || id "$owner" >/dev/null
  fi
  runner=(runuser -u "$owner" --)
fi

workdir=$(mktemp -d "${TMPDIR:-/tmp}/kovrano-pg.XXXXXX")
chmod 755 "$workdir"
[ ${#runner[@]} -gt 0 ] && chown "$owner" "$workdir"

stop_server() {
  if [ -f "$workdir/data/postmaster.pid" ]; then
    "${runner[@]}" "$bin/pg_ctl" -D "$workdir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$workdir"
}
trap stop_server EXIT
trap 'exit 130' INT TERM

password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
printf '%s\n' "$password" >"$workdir/pwfile"
[ ${#runner[@]} -gt 0 ] && chown "$owner" "$workdir/pwfile"
chmod 600 "$workdir/pwfile"

"${runner[@]}" "$bin/initdb" -D "$workdir/data" -U kovrano --pwfile="$workdir/pwfile" \
  --auth=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 >"$workdir/initdb.log" 2>&1 ||
  { cat "$workdir/initdb.log" >&2; exit 1; }
rm -f "$workdir/pwfile"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null ||
  echo $((20000 + RANDOM % 20000)))

# Small and quick: nothing of a throwaway server needs to survive a crash of the machine.
"${runner[@]}" "$bin/pg_ctl" -D "$workdir/data" -l "$workdir/server.log" -w -t 60 start \
  -o "-c listen_addresses=127.0.0.1 -p $port -k $workdir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200 -c shared_buffers=32MB" \
  >/dev/null || { cat "$workdir/server.log" >&2; exit 1; }

# The password travels in the environment only, never in a command's arguments.
export PGPASSWORD="$password"
"$bin/createdb" -h 127.0.0.1 -p "$port" -U kovrano kovrano

export KOVRANO_TEST_DATABASE="postgresql://kovrano@127.0.0.1:$port/kovrano"
export KOVRANO_TEST_POSTGRES_BIN="$bin"
status=0
"$@" || status=$?
exit $status
