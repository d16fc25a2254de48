#!/usr/bin/env bash
# The throwaway PostgreSQL cluster of the data tests, started and stopped as a CTest fixture.
#   pg_cluster.sh start STATEFILE   initdb into a new temporary folder, start on a free port,
#                                   write how to reach it into STATEFILE (KEY=VALUE lines)
#   pg_cluster.sh stop STATEFILE    stop the cluster named in STATEFILE and remove its folder
# As root the server runs as the postgres user (initdb and pg_ctl refuse root); otherwise as the
# calling user. The port is chosen at run time: several test runs share the machine.
set -euo pipefail

BIN=${RPT_PG_BIN:-}
if [ -z "$BIN" ]; then
    BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
fi
if [ -z "$BIN" ] || [ ! -x "$BIN/initdb" ]; then
    echo "PostgreSQL server programs not found (install postgresql, or set RPT_PG_BIN)" >&2
    exit 1
fi

as_pg() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_cluster() {
    local state=$1 dir=""
    [ -f "$state" ] || return 0
    dir=$(sed -n 's/^DIR=//p' "$state")
    if [ -n "$dir" ] && [ -d "$dir/data" ]; then
        as_pg "$BIN/pg_ctl" -D "$dir/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
    fi
    case $dir in /tmp/rpt_pg.*) rm -rf "$dir" ;; esac
    rm -f "$state"
}

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

case ${1:-} in
start)
    state=$2
    stop_cluster "$state"   # a cluster left behind by an interrupted run
    mkdir -p "$(dirname "$state")"
    dir=$(mktemp -d /tmp/rpt_pg.XXXXXX)
    chmod 700 "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    if ! as_pg "$BIN/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 -N \
        >"$dir/initdb.log" 2>&1; then
        cat "$dir/initdb.log" >&2
        rm -rf "$dir"
        exit 1
    fi
    # Without durable commits (fsync off) unless RPT_PG_FSYNC=on (a benchmark of commits).
    # The server binds the port itself; a port taken between the check and the start makes the
    # start fail, and the next candidate is tried.
    for _ in $(seq 1 40); do
        port=$((20000 + RANDOM % 40000))
        port_in_use "$port" && continue
        if as_pg "$BIN/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 30 \
            -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=${RPT_PG_FSYNC:-off} -c max_connections=200" \
            start >/dev/null 2>&1; then
            printf 'DIR=%s\nHOST=127.0.0.1\nPORT=%s\nSOCKET=%s\nUSER=postgres\n' \
                "$dir" "$port" "$dir" >"$state.tmp"
            mv "$state.tmp" "$state"
            echo "PostgreSQL cluster on 127.0.0.1:$port ($dir)"
            exit 0
        fi
    done
    cat "$dir/log" >&2 || true
    rm -rf "$dir"
    echo "No free port found for the PostgreSQL cluster" >&2
    exit 1
    ;;
stop)
    stop_cluster "$2"
    ;;
*)
    echo "usage: $0 start|stop STATEFILE" >&2
    exit 2
    ;;
esac
