# Shared by run.sh and test.sh: a private PostgreSQL cluster that stands in for the database
# server, and the files the programs read beside it. Source this file; it defines functions only.

pg_bindir() {
    local dir
    dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    [ -n "$dir" ] || { echo "PostgreSQL server binaries not found" >&2; return 1; }
    echo "$dir"
}

# Root may not run initdb or the server; they run as the postgres user then.
as_cluster_owner() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# A random password of letters and digits whose scrambled form fits an INI line.
random_password() {
    head -c 512 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9' | cut -c 1-20
}

# port_is_free PORT
port_is_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

free_port() {
    local port
    for _ in $(seq 1 200); do
        port=$(( 20000 + RANDOM % 30000 ))
        if port_is_free "$port"; then echo "$port"; return 0; fi
    done
    echo "no free port found" >&2
    return 1
}

# cluster_init DATADIR PASSWORD : creates the cluster whose superuser ADMIN has PASSWORD.
cluster_init() {
    local datadir=$1 password=$2 bindir pwfile
    bindir=$(pg_bindir)
    mkdir -p "$datadir"
    pwfile=$(mktemp)
    printf '%s\n' "$password" > "$pwfile"
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$datadir" "$pwfile"
    fi
    chmod 700 "$datadir"
    as_cluster_owner "$bindir/initdb" -D "$datadir" -U ADMIN --pwfile="$pwfile" \
        --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
    rm -f "$pwfile"
}

# cluster_start DATADIR PORT
cluster_start() {
    local datadir=$1 port=$2 bindir
    bindir=$(pg_bindir)
    as_cluster_owner "$bindir/pg_ctl" -D "$datadir" -l "$datadir/server.log" -w -t 60 \
        -o "-p $port -c listen_addresses=127.0.0.1 -k $datadir -c max_connections=200 -c fsync=off" start >/dev/null
}

# cluster_stop DATADIR
cluster_stop() {
    local datadir=$1 bindir
    bindir=$(pg_bindir)
    [ -f "$datadir/postmaster.pid" ] || return 0
    as_cluster_owner "$bindir/pg_ctl" -D "$datadir" -m fast -w stop >/dev/null || true
}

# psql_admin PORT PASSWORD DATABASE [psql args...]
psql_admin() {
    local port=$1 password=$2 db=$3
    shift 3
    PGPASSWORD="$password" psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U ADMIN -d "$db" "$@"
}

# The database files in the order they build on each other.
database_files() {
    local root=$1 f
    for f in kingbase_compat schema metadata t_dict_hz demo; do
        [ -f "$root/db/$f.sql" ] && echo "$root/db/$f.sql"
    done
    return 0
}

# load_database ROOT PORT PASSWORD NAME : creates database NAME and loads db/*.sql into it.
load_database() {
    local root=$1 port=$2 password=$3 name=$4 f
    psql_admin "$port" "$password" postgres -c "CREATE DATABASE \"$name\" ENCODING 'UTF8' TEMPLATE template0"
    while read -r f; do
        psql_admin "$port" "$password" "$name" -f "$f" >/dev/null
    done < <(database_files "$root")
}

# write_program_files BINDIR PORT PASSWORD REGISTRYFILE : statistics.ini beside the programs
# and the registry file that stands for the Windows registry.
write_program_files() {
    local bindir=$1 port=$2 password=$3 registry=$4
    MARROWFIELD_DB_PASSWORD="$password" "$bindir/ledgerhall-cli" write-settings \
        --ini "$bindir/statistics.ini" --server 127.0.0.1 --port "$port" \
        --database TARNBROOK --user ADMIN --driver "KingbaseES 6 ODBC driver" --kb-version 6.1 \
        || return 1  # the caller picks another password when this one cannot be stored
    local pghome
    pghome=$(dirname "$(pg_bindir)")
    mkdir -p "$(dirname "$registry")"
    # The web application's installation (its photo folder lies below it) sits beside the
    # registry file, so the packages' photos stay inside the data folder.
    local webapp
    webapp="$(cd "$(dirname "$registry")" && pwd)/webapp/"
    mkdir -p "${webapp}qrlService/applications/qrlWeb.war/photo"
    cat > "$registry" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\basesoft\\KingbaseES\\6.1]
"home"="$pghome"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{0D1E2F30-4A5B-4C6D-8E9F-A0B1C2D3E4F5}_is1]
"InstallLocation"="$webapp"
REG
}

# start_test_server WORKDIR BINDIR ROOT : a cluster on a free port in WORKDIR with TARNBROOK and
# its never-opened copy TARNBROOK_TEMPLATE, statistics.ini in BINDIR, and WORKDIR/env.sh with
# the variables the tests read. Sets SERVER_PORT and SERVER_PASSWORD.
start_test_server() {
    local work=$1 bindir=$2 root=$3 port password=""
    mkdir -p "$work"
    chmod 755 "$work"
    port=$(free_port)
    # Pick a password whose scrambled form can live in an INI line, then build the cluster with it.
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        password=$(random_password)
        write_program_files "$bindir" "$port" "$password" "$work/registry.reg" 2>/dev/null && break
        password=""
    done
    [ -n "$password" ] || { echo "cannot write statistics.ini" >&2; return 1; }
    cluster_init "$work/pgdata" "$password"
    cluster_start "$work/pgdata" "$port"
    # TARNBROOK is what the programs open; the template is never connected to, so that tests
    # can copy fresh databases from it while others run.
    load_database "$root" "$port" "$password" TARNBROOK
    psql_admin "$port" "$password" postgres -c 'CREATE DATABASE "TARNBROOK_TEMPLATE" TEMPLATE "TARNBROOK"'
    mkdir -p "$work/runtime"
    chmod 700 "$work/runtime"
    ( umask 077
      cat > "$work/env.sh" <<ENV
export MARROWFIELD_REGISTRY="$work/registry.reg"
export MARROWFIELD_TEST_PGPORT="$port"
export MARROWFIELD_TEST_PGPASSWORD="$password"
export MARROWFIELD_TEST_DATABASE=TARNBROOK
export MARROWFIELD_TEST_TEMPLATE=TARNBROOK_TEMPLATE
export MARROWFIELD_TEST_INI="$bindir/statistics.ini"
export MARROWFIELD_TEST_WORKDIR="$work"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
ENV
    )
    SERVER_PORT=$port
    SERVER_PASSWORD=$password
}
