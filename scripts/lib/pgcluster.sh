# Shared by run.sh and test.sh: a private PostgreSQL cluster that stands in for the database
# server, and the files the programs read beside it. Source this file; it defines functions and
# the two role names below only.

# The two roles of every cluster the scripts make, named here and nowhere else:
# - DB_OWNER owns the business databases and is the role the programs (statistics.ini), the
#   tests, backup, restore and tidy log in as. An ordinary role: no superuser, no membership of
#   pg_read_server_files, pg_write_server_files or pg_execute_server_program, so no SQL that
#   reaches the server can read or write the server's files. CREATEDB lets it make copies of its
#   own databases (the tests' scratch copies, a restore into a new database).
# - DB_SUPERUSER is the cluster's superuser, used only to set the cluster up: to make the owner,
#   its databases and what only a superuser may create (the set-up part of the dialect file).
# Each has a random password of its own: the owner's is the one statistics.ini holds; the
# superuser's stays in a file of the cluster's folder that only the scripts read.
DB_OWNER=ADMIN
DB_SUPERUSER=postgres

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

# cluster_init DATADIR PASSWORD : creates the cluster whose superuser DB_SUPERUSER has PASSWORD.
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
    local status=0
    as_cluster_owner "$bindir/initdb" -D "$datadir" -U "$DB_SUPERUSER" --pwfile="$pwfile" \
        --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null || status=$?
    rm -f "$pwfile"
    return "$status"
}

# cluster_start DATADIR PORT
cluster_start() {
    local datadir=$1 port=$2 bindir
    bindir=$(pg_bindir)
    if ! as_cluster_owner "$bindir/pg_ctl" -D "$datadir" -l "$datadir/server.log" -w -t 60 \
        -o "-p $port -c listen_addresses=127.0.0.1 -k $datadir -c max_connections=200 -c fsync=off" start >/dev/null 2>&1; then
        # The server's own words say why (a taken port: "could not bind ... Address already in use").
        local why
        why=$(grep -m 1 'could not bind' "$datadir/server.log" 2>/dev/null \
              || grep -E 'FATAL|PANIC' "$datadir/server.log" 2>/dev/null | tail -n 1)
        echo "the server did not start${why:+: $(echo "$why" | sed -E 's/^.*(LOG|FATAL|PANIC|ERROR): +//')}" >&2
        return 1
    fi
}

# cluster_stop DATADIR
cluster_stop() {
    local datadir=$1 bindir
    bindir=$(pg_bindir)
    [ -f "$datadir/postmaster.pid" ] || return 0
    as_cluster_owner "$bindir/pg_ctl" -D "$datadir" -m fast -w stop >/dev/null || true
}

# psql_as ROLE PORT PASSWORD DATABASE [psql args...]
psql_as() {
    local role=$1 port=$2 password=$3 db=$4
    shift 4
    PGPASSWORD="$password" psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U "$role" -d "$db" "$@"
}

# psql_superuser PORT PASSWORD DATABASE [psql args...] : cluster set-up only.
psql_superuser() {
    psql_as "$DB_SUPERUSER" "$@"
}

# psql_owner PORT PASSWORD DATABASE [psql args...] : as the programs' role.
psql_owner() {
    psql_as "$DB_OWNER" "$@"
}

# The part of the dialect file that only a superuser may run, between its two marks.
dialect_setup_part() {
    sed -n '/^-- cluster set-up: begin/,/^-- cluster set-up: end/p' "$1/db/kingbase_compat.sql"
}

# cluster_setup ROOT PORT SUPERUSER_PASSWORD OWNER_PASSWORD : the owner role (made, or given
# the password again) and, in template1, the set-up part of the dialect file, so every database
# made from it later already has what the owner cannot create.
cluster_setup() {
    local root=$1 port=$2 superpass=$3 ownerpass=$4
    psql_superuser "$port" "$superpass" postgres -v owner="$DB_OWNER" -v pw="$ownerpass" <<'SQL' || return 1
SELECT format('CREATE ROLE %I', :'owner')
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'owner') \gexec
SELECT format('ALTER ROLE %I LOGIN NOSUPERUSER NOCREATEROLE CREATEDB NOREPLICATION NOBYPASSRLS PASSWORD %L',
              :'owner', :'pw') \gexec
SQL
    dialect_setup_part "$root" | psql_superuser "$port" "$superpass" template1 >/dev/null
}

# The database files in the order they build on each other.
database_files() {
    local root=$1 f
    for f in kingbase_compat schema metadata t_dict_hz demo; do
        [ -f "$root/db/$f.sql" ] && echo "$root/db/$f.sql"
    done
    return 0
}

# load_database ROOT PORT SUPERUSER_PASSWORD OWNER_PASSWORD NAME : creates database NAME owned
# by DB_OWNER, runs the set-up part of the dialect file in it as the superuser and loads
# db/*.sql into it as the owner, so everything in it is the owner's.
load_database() {
    local root=$1 port=$2 superpass=$3 ownerpass=$4 name=$5 f
    psql_superuser "$port" "$superpass" postgres \
        -c "CREATE DATABASE \"$name\" OWNER \"$DB_OWNER\" ENCODING 'UTF8' TEMPLATE template0" || return 1
    [ ! -f "$root/db/kingbase_compat.sql" ] \
        || dialect_setup_part "$root" | psql_superuser "$port" "$superpass" "$name" >/dev/null || return 1
    while read -r f; do
        psql_owner "$port" "$ownerpass" "$name" -f "$f" >/dev/null || return 1
    done < <(database_files "$root")
}

# write_program_files BINDIR INIFILE PORT PASSWORD REGISTRYFILE : statistics.ini for the
# database (written by BINDIR's ledgerhall-cli) and the registry file that stands for the Windows
# registry. The web application's installation, whose photo folder the packages use, is recorded
# as the folder "webapp" beside the registry file.
write_program_files() {
    local bindir=$1 ini=$2 port=$3 password=$4 registry=$5
    MARROWFIELD_DB_PASSWORD="$password" "$bindir/ledgerhall-cli" write-settings \
        --ini "$ini" --server 127.0.0.1 --port "$port" \
        --database TARNBROOK --user "$DB_OWNER" --driver "KingbaseES 6 ODBC driver" --kb-version 6.1 \
        || return 1  # the caller picks another password when this one cannot be stored
    local toolhome webapp
    # The server's program folder holds its dump and restore programs: our dumpw and restorew,
    # built beside the programs.
    toolhome="$(cd "$bindir" && pwd)"
    mkdir -p "$(dirname "$registry")"
    webapp="$(cd "$(dirname "$registry")" && pwd)/webapp/"
    mkdir -p "${webapp}qrlService/applications/qrlWeb.war/photo"
    cat > "$registry" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\basesoft\\KingbaseES\\6.1]
"home"="$toolhome"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{0D1E2F30-4A5B-4C6D-8E9F-A0B1C2D3E4F5}_is1]
"InstallLocation"="$webapp"
REG
}

# photo_folder REGISTRYFILE : the photo folder of the installation write_program_files recorded.
photo_folder() {
    echo "$(cd "$(dirname "$1")" && pwd)/webapp/qrlService/applications/qrlWeb.war/photo"
}

# install_demo_photos ROOT FOLDER : the photo tree of db/demo.sql's county, in place of FOLDER's.
install_demo_photos() {
    local root=$1 folder=$2
    rm -rf "$folder"
    mkdir -p "$folder"
    python3 "$root/scripts/gen-demo-county.py" --photos "$folder"
}

# storable_password BINDIR INIFILE PORT REGISTRYFILE : prints a random password whose scrambled
# form statistics.ini can hold, after writing the program files for it.
storable_password() {
    local bindir=$1 ini=$2 port=$3 registry=$4 password
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        password=$(random_password)
        if write_program_files "$bindir" "$ini" "$port" "$password" "$registry" >/dev/null 2>&1; then
            echo "$password"
            return 0
        fi
    done
    echo "no random password could be stored in statistics.ini" >&2
    return 1
}

# run_step LOG WHAT COMMAND... : runs COMMAND with its output in LOG; when it fails, says in one
# line what failed and why (the last line the command wrote) and answers its exit code.
run_step() {
    local log=$1 what=$2 status=0
    shift 2
    "$@" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        # The line that says why: an error message if there is one (psql ends its report with
        # the statement and a caret), else the last line written.
        local reason
        reason=$(grep -E 'ERROR|FATAL|[Ee]rror|failed|could not|did not' "$log" | tail -n 1)
        [ -n "$reason" ] || reason=$(grep -v '^[[:space:]]*$' "$log" | tail -n 1)
        echo "${STEP_PREFIX:-}$what failed${reason:+: $reason}" >&2
    fi
    return "$status"
}

# make_demo_state STATE PORT BINDIR ROOT : the private demo installation of run.sh in the folder
# STATE (which must not exist yet): the cluster with TARNBROOK (pgdata), the password of the
# programs' role DB_OWNER (db-password) and of the superuser (superuser-password), the photo
# tree of the demo county and the mark of a finished state (ready).
# Everything is built in a temporary folder beside STATE and renamed into place only when
# complete, so a taken port, a failed load or an interrupted run leave nothing that a later run
# would take for a finished cluster. The server is stopped again at the end. Says what failed
# in one line and answers non-zero on failure.
make_demo_state() {
    local state=$1 port=$2 bindir=$3 root=$4 parent new password superpass status=0
    parent=$(dirname "$state")
    mkdir -p "$parent"
    if ! port_is_free "$port"; then
        echo "${STEP_PREFIX:-}port $port is taken by another program; free it or choose another port with MARROWFIELD_PORT" >&2
        return 1
    fi
    new=$(mktemp -d "$parent/.$(basename "$state").new-XXXXXX") || return 1
    chmod 755 "$new"
    # A subshell, so that its traps clean up whatever way it ends (failure, Ctrl-C, kill). Each
    # step is checked by hand: errexit does not work in a subshell that is part of a || list.
    (
        # The signal may arrive while a step's output goes to its log: say it on the real stderr.
        exec 8>&2
        trap 'cluster_stop "$new/pgdata" >/dev/null 2>&1; rm -rf "$new"' EXIT
        trap 'echo "${STEP_PREFIX:-}interrupted; nothing of the unfinished cluster was kept" >&8; exit 130' INT TERM HUP
        log="$new/step.log"
        password=$(storable_password "$bindir" "$new/statistics.ini" "$port" "$new/registry.reg") || exit 1
        superpass=$(random_password)
        ( umask 077; printf '%s' "$password" > "$new/db-password"
          printf '%s' "$superpass" > "$new/superuser-password" ) || exit 1
        run_step "$log" "creating the database cluster" cluster_init "$new/pgdata" "$superpass" || exit 1
        run_step "$log" "starting the database server on port $port" cluster_start "$new/pgdata" "$port" || exit 1
        run_step "$log" "setting up the database roles" cluster_setup "$root" "$port" "$superpass" "$password" || exit 1
        run_step "$log" "loading the demo database" \
            load_database "$root" "$port" "$superpass" "$password" TARNBROOK || exit 1
        run_step "$log" "writing the demo photos" \
            install_demo_photos "$root" "$(photo_folder "$new/registry.reg")" || exit 1
        run_step "$log" "stopping the database server" cluster_stop "$new/pgdata" || exit 1
        rm -f "$log" "$new/statistics.ini" "$new/registry.reg"
        touch "$new/ready"
        mv -T "$new" "$state" || exit 1
        trap - EXIT
    ) || status=$?
    return "$status"
}

# remove_unfinished_states STATE : removes what interrupted first runs left beside STATE (their
# servers stopped first). Only while no other run works there (the caller holds the lock).
remove_unfinished_states() {
    local state=$1 dir
    for dir in "$(dirname "$state")/.$(basename "$state").new-"*; do
        [ -d "$dir" ] || continue
        cluster_stop "$dir/pgdata" >/dev/null 2>&1 || true
        rm -rf "$dir"
    done
}

# start_test_server WORKDIR BINDIR ROOT : a cluster on a free port in WORKDIR with TARNBROOK and
# its never-opened copy TARNBROOK_TEMPLATE, statistics.ini and the registry file in WORKDIR (so
# runs side by side never share them), the demo photos, and WORKDIR/env.sh with the variables the
# programs and tests read. Sets SERVER_PORT and SERVER_PASSWORD. On failure it stops the server
# it started, says what failed in one line and answers non-zero; WORKDIR is the caller's to remove.
start_test_server() {
    local work=$1 bindir=$2 root=$3 port password="" superpass log attempt
    mkdir -p "$work"
    chmod 755 "$work"
    log="$work/step.log"
    superpass=$(random_password)
    # Another run may take the free port between the look and the start: try a few ports.
    for attempt in 1 2 3; do
        port=$(free_port) || return 1
        password=$(storable_password "$bindir" "$work/statistics.ini" "$port" "$work/registry.reg") || return 1
        rm -rf "$work/pgdata"
        run_step "$log" "creating the database cluster" cluster_init "$work/pgdata" "$superpass" || return 1
        if run_step "$log" "starting the database server on port $port" cluster_start "$work/pgdata" "$port"; then
            break
        fi
        cluster_stop "$work/pgdata" >/dev/null 2>&1 || true
        [ "$attempt" -lt 3 ] || return 1
    done
    # Only the scripts read the superuser's password (dev-testdb.sh, to reload); the tests and
    # the programs get the owner's.
    ( umask 077; printf '%s' "$superpass" > "$work/superuser-password" ) || return 1
    # TARNBROOK is what the programs open; the template is never connected to, so that tests
    # can copy fresh databases from it while others run.
    if ! run_step "$log" "setting up the database roles" cluster_setup "$root" "$port" "$superpass" "$password" \
        || ! run_step "$log" "loading the demo database" load_test_databases "$root" "$port" "$superpass" "$password" \
        || ! run_step "$log" "writing the demo photos" install_demo_photos "$root" "$(photo_folder "$work/registry.reg")"; then
        cluster_stop "$work/pgdata" >/dev/null 2>&1 || true
        return 1
    fi
    rm -f "$log"
    mkdir -p "$work/runtime"
    chmod 700 "$work/runtime"
    ( umask 077
      cat > "$work/env.sh" <<ENV
export MARROWFIELD_INI="$work/statistics.ini"
export MARROWFIELD_REGISTRY="$work/registry.reg"
export MARROWFIELD_TEST_PGPORT="$port"
export MARROWFIELD_TEST_PGUSER="$DB_OWNER"
export MARROWFIELD_TEST_PGPASSWORD="$password"
export MARROWFIELD_TEST_DATABASE=TARNBROOK
export MARROWFIELD_TEST_TEMPLATE=TARNBROOK_TEMPLATE
export MARROWFIELD_TEST_INI="$work/statistics.ini"
export MARROWFIELD_TEST_WORKDIR="$work"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
ENV
    )
    SERVER_PORT=$port
    SERVER_PASSWORD=$password
}

# load_test_databases ROOT PORT SUPERUSER_PASSWORD OWNER_PASSWORD : TARNBROOK and its copy
# TARNBROOK_TEMPLATE, both the owner's.
load_test_databases() {
    local root=$1 port=$2 superpass=$3 ownerpass=$4
    load_database "$root" "$port" "$superpass" "$ownerpass" TARNBROOK || return 1
    psql_owner "$port" "$ownerpass" postgres -c 'CREATE DATABASE "TARNBROOK_TEMPLATE" TEMPLATE "TARNBROOK"'
}
