#!/usr/bin/env bash
# A local high-availability register cluster on loopback ports: one etcd member and three
# Patroni nodes (PostgreSQL 15, synchronous replication, pg_rewind), in a folder of one's
# choice. For the failover tests and for an administrator who wants to try the set-up before
# building it on three servers.
#
#   ha_cluster.sh start DIR [BASEPORT]  make DIR, start etcd and the nodes, wait until one node
#                                       leads and both others stream (one of them synchronous);
#                                       write DIR/state (KEY=VALUE lines: the ports)
#   ha_cluster.sh stop DIR [--remove]   stop the nodes and etcd; DIR is kept, or with --remove
#                                       deleted (a test's throwaway cluster)
#   ha_cluster.sh node DIR N            start node N's Patroni again (after it was stopped)
#   ha_cluster.sh wait DIR [SECONDS]    wait until the cluster is healthy again
#   ha_cluster.sh leader DIR            print the leading node's number (nothing when none)
#   ha_cluster.sh list DIR              patronictl list
#
# Ports: BASEPORT+1..3 PostgreSQL of node 1..3, BASEPORT+11..13 their REST endpoints,
# BASEPORT+21/22 etcd's client and peer ports. Without BASEPORT a free range is chosen.
# The server list of the register then names 127.0.0.1:BASEPORT+N with the REST endpoint
# 127.0.0.1:BASEPORT+10+N beside each host (see the README).
# As root everything runs as the postgres user (setpriv); otherwise as the calling user.
# Trust authentication on 127.0.0.1: a throwaway cluster, never a production set-up.
set -euo pipefail

PGBIN=${RPT_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)}
PYTHON=/usr/bin/python3   # Debian's: a python3 earlier on PATH may lack psycopg2

die() { echo "ha_cluster: $*" >&2; exit 1; }

# A simple command prefix, so that a program started with & is $! itself (setpriv execs).
AS_PG=()
[ "$(id -u)" -eq 0 ] && AS_PG=(setpriv --reuid=postgres --regid=postgres --init-groups)
as_pg() { "${AS_PG[@]}" "$@"; }

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

state_value() { sed -n "s/^$2=//p" "$1/state"; }

# A free range of ports: none of the ones the cluster uses answers. The range lies below the
# system's ephemeral ports (32768 on), which outgoing connections take without listening: a
# port there can answer no test and still be taken when etcd or PostgreSQL binds it.
choose_base() {
    local base p used
    for _ in $(seq 1 50); do
        base=$((20000 + (RANDOM % 127) * 100))
        used=0
        for p in 1 2 3 11 12 13 21 22; do
            if port_in_use $((base + p)); then used=1; break; fi
        done
        [ $used -eq 0 ] && { echo "$base"; return 0; }
    done
    return 1
}

write_node_config() {
    local dir=$1 base=$2 n=$3 nd="$1/node$3"
    mkdir -p "$nd"
    cat >"$dir/node$n.yml" <<EOF
scope: register
name: node$n
restapi:
  listen: 127.0.0.1:$((base + 10 + n))
  connect_address: 127.0.0.1:$((base + 10 + n))
etcd:
  host: 127.0.0.1:$((base + 21))
bootstrap:
  dcs:
    ttl: 10
    loop_wait: 1
    retry_timeout: 4
    maximum_lag_on_failover: 1048576
    primary_start_timeout: 0
    synchronous_mode: true
    postgresql:
      use_pg_rewind: true
      use_slots: true
      parameters:
        max_connections: 100
        wal_log_hints: 'on'
  initdb:
  - encoding: UTF8
  - locale: C.UTF-8
  - data-checksums
  pg_hba:
  - local all all trust
  - host all all 127.0.0.1/32 trust
  - host replication replicator 127.0.0.1/32 trust
postgresql:
  listen: 127.0.0.1:$((base + n))
  connect_address: 127.0.0.1:$((base + n))
  data_dir: $nd/data
  bin_dir: $PGBIN
  pgpass: $nd/pgpass
  authentication:
    superuser: {username: postgres, password: throwaway}
    replication: {username: replicator, password: throwaway}
    rewind: {username: rewinder, password: throwaway}
  parameters:
    unix_socket_directories: '$nd'
EOF
}

start_etcd() {
    local dir=$1 base=$2 c=$(($2 + 21)) p=$(($2 + 22))
    as_pg mkdir -p "$dir/etcd"
    # Patroni's etcd: section speaks etcd's v2 API (its etcd3: section lost acknowledged
    # writes in Patroni 3.0.2).
    "${AS_PG[@]}" etcd --name e1 --data-dir "$dir/etcd/data" \
        --listen-client-urls "http://127.0.0.1:$c" --advertise-client-urls "http://127.0.0.1:$c" \
        --listen-peer-urls "http://127.0.0.1:$p" --initial-advertise-peer-urls "http://127.0.0.1:$p" \
        --initial-cluster "e1=http://127.0.0.1:$p" --initial-cluster-state new \
        --initial-cluster-token "register-$base" --enable-v2=true \
        </dev/null >>"$dir/etcd/etcd.log" 2>&1 &
    echo $! >"$dir/etcd/pid"
    for _ in $(seq 1 100); do
        curl -fsS -m 1 "http://127.0.0.1:$c/health" 2>/dev/null | grep -q '"true"' && return 0
        sleep 0.1
    done
    echo "ha_cluster: etcd did not become healthy (see $dir/etcd/etcd.log)" >&2
    tail -n 3 "$dir/etcd/etcd.log" >&2 || true
    return 1
}

start_node() {
    local dir=$1 n=$2
    "${AS_PG[@]}" patroni "$dir/node$n.yml" </dev/null >>"$dir/node$n/patroni.log" 2>&1 &
    echo $! >"$dir/node$n/patroni.pid"
}

rest_code() {
    curl -s -o /dev/null -m 1 -w '%{http_code}' "http://127.0.0.1:$1$2" 2>/dev/null || true
}

leader_of() {
    local dir=$1 base n
    base=$(state_value "$dir" BASE)
    for n in 1 2 3; do
        [ "$(rest_code $((base + 10 + n)) /primary)" = 200 ] && { echo "$n"; return 0; }
    done
    return 1
}

# Healthy: one leader, and both other nodes streaming to it, one of them synchronous.
healthy() {
    local dir=$1 base leader out
    base=$(state_value "$dir" BASE)
    leader=$(leader_of "$dir") || return 1
    out=$(as_pg "$PGBIN/psql" -X -A -t -h 127.0.0.1 -p $((base + leader)) -U postgres -d postgres -c \
        "SELECT count(*) FILTER (WHERE state = 'streaming'),
                count(*) FILTER (WHERE sync_state = 'sync')
         FROM pg_stat_replication WHERE application_name LIKE 'node%'" 2>/dev/null) || return 1
    [ "$out" = "2|1" ]
}

wait_healthy() {
    local dir=$1 seconds=${2:-60} i
    for i in $(seq 1 $((seconds * 5))); do
        healthy "$dir" && return 0
        sleep 0.2
    done
    return 1
}

stop_all() {
    local dir=$1 n pid
    for n in 1 2 3; do
        pid=$(cat "$dir/node$n/patroni.pid" 2>/dev/null || true)
        if [ -n "$pid" ]; then kill -CONT "$pid" 2>/dev/null || true; kill -TERM "$pid" 2>/dev/null || true; fi
    done
    for n in 1 2 3; do
        pid=$(cat "$dir/node$n/patroni.pid" 2>/dev/null || true)
        [ -n "$pid" ] || continue
        for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        rm -f "$dir/node$n/patroni.pid"
    done
    # A postmaster left by a killed Patroni.
    for n in 1 2 3; do
        if [ -f "$dir/node$n/data/postmaster.pid" ]; then
            as_pg "$PGBIN/pg_ctl" -D "$dir/node$n/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
        fi
    done
    pid=$(cat "$dir/etcd/pid" 2>/dev/null || true)
    if [ -n "$pid" ]; then
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        rm -f "$dir/etcd/pid"
    fi
}

# A folder of one's own: never one planted by another user or a link elsewhere (as root the
# folder is handed to the postgres user, its node folders emptied, the processes named by its
# pid files signalled).
check_dir() {
    local d=$1 owner
    [ -L "$d" ] && die "$d is a symbolic link"
    [ -d "$d" ] || die "$d is not a folder"
    owner=$(stat -c %u "$d")
    [ "$owner" = "$(id -u)" ] || [ "$owner" = "$(id -u postgres 2>/dev/null)" ] ||
        die "$d belongs to another user"
}

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { sed -n '7,15p' "$0" >&2; exit 2; }

case $cmd in
start)
    [ -x "$PGBIN/initdb" ] || die "PostgreSQL server programs not found (install postgresql)"
    command -v patroni >/dev/null && command -v etcd >/dev/null ||
        die "patroni and etcd are needed: apt-get install patroni etcd-server etcd-client"
    if [ -e "$dir" ] || [ -L "$dir" ]; then
        check_dir "$dir"
        if [ ! -f "$dir/state" ] && [ -n "$(ls -A "$dir")" ]; then
            die "$dir is not empty and holds no cluster of this script"
        fi
    fi
    [ -e "$dir/state" ] && stop_all "$dir"
    fixed=${3:-}
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    # Another program may take a port between the choice and the bind: a new range is tried.
    for attempt in 1 2 3; do
        base=$fixed
        [ -n "$base" ] || base=$(choose_base) || die "no free range of ports found"
        rm -rf "$dir/etcd" "$dir"/node[123] "$dir"/node[123].yml
        [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
        chmod 700 "$dir"
        {
            echo "BASE=$base"
            for n in 1 2 3; do echo "PG$n=$((base + n))"; echo "REST$n=$((base + 10 + n))"; done
            echo "ETCD=$((base + 21))"
        } >"$dir/state"
        for n in 1 2 3; do write_node_config "$dir" "$base" "$n"; done
        [ "$(id -u)" -eq 0 ] && chown -R postgres: "$dir"
        if start_etcd "$dir" "$base"; then
            for n in 1 2 3; do start_node "$dir" "$n"; done
            wait_healthy "$dir" 90 && break
            tail -n 20 "$dir"/node*/patroni.log >&2 || true
        fi
        stop_all "$dir"
        [ -z "$fixed" ] && [ "$attempt" -lt 3 ] || die "the cluster did not become healthy"
        echo "ha_cluster: trying other ports" >&2
    done
    echo "register cluster in $dir: leader node $(leader_of "$dir"), PostgreSQL on 127.0.0.1:$((base + 1))-$((base + 3)), REST on $((base + 11))-$((base + 13))"
    ;;
stop)
    [ -f "$dir/state" ] || exit 0
    check_dir "$dir"
    stop_all "$dir"
    # Only a folder this script made (its state file checked above) is deleted.
    if [ "${3:-}" = --remove ]; then rm -rf -- "$dir"; fi
    ;;
node)
    check_dir "$dir"
    n=${3:?node number}
    start_node "$dir" "$n"
    ;;
wait)
    wait_healthy "$dir" "${3:-60}" || die "the cluster is not healthy"
    ;;
leader)
    leader_of "$dir" || true
    ;;
list)
    as_pg patronictl -c "$dir/node1.yml" list
    ;;
*)
    sed -n '7,15p' "$0" >&2
    exit 2
    ;;
esac
