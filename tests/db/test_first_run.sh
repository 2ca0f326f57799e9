#!/usr/bin/env bash
# The first run of scripts/run.sh (make_demo_state) on a real PostgreSQL: whether the port is
# taken, a database file fails to load or the run is interrupted, it says what went wrong in one
# line and leaves no cluster behind that a later run would reuse; a run that succeeds leaves the
# finished state, with its server stopped.
# Usage: test_first_run.sh SOURCE_ROOT BIN_DIR (the folder of ledgerhall-cli)
set -uo pipefail
root=$1
bindir=$2
source "$root/scripts/lib/pgcluster.sh"

work=$(mktemp -d /tmp/marrowfield-first-run.XXXXXX)
chmod 755 "$work"
listener=""
cleanup() {
    [ -z "$listener" ] || kill "$listener" 2>/dev/null
    local data
    for data in "$work"/*/*/pgdata "$work"/*/.*/pgdata; do
        [ -d "$data" ] && cluster_stop "$data" >/dev/null 2>&1
    done
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAILED [$case]: $*"
    failures=$((failures + 1))
}

# A source tree whose database files are FILES... (name=text) and whose photo writer only
# writes one picture, so that each case takes seconds.
fake_root() {
    local dir=$1 entry
    shift
    mkdir -p "$dir/db" "$dir/scripts"
    for entry in "$@"; do
        printf '%s\n' "${entry#*=}" > "$dir/db/${entry%%=*}.sql"
    done
    cat > "$dir/scripts/gen-demo-county.py" <<'PY'
import os, sys
folder = sys.argv[sys.argv.index("--photos") + 1]
os.makedirs(os.path.join(folder, "001"), exist_ok=True)
open(os.path.join(folder, "001", "org.jpg"), "wb").write(b"\xff\xd8\xff\xd9")
PY
}

# Nothing of the attempt is left: no state, no temporary folder beside it, the port free again.
expect_nothing_left() {
    local place=$1 port=$2
    [ ! -e "$place/marrowfield" ] || fail "a state folder was left"
    ! ls -d "$place"/.marrowfield.new-* >/dev/null 2>&1 || fail "a temporary folder was left: $(ls -a "$place")"
    port_is_free "$port" || fail "a server still listens on port $port"
}

expect_one_line() {
    local errors=$1 pattern=$2
    [ "$(grep -c . "$errors")" -eq 1 ] || fail "not one line: $(cat "$errors")"
    grep -q -- "$pattern" "$errors" || fail "the line does not say '$pattern': $(cat "$errors")"
}

good_files=("kingbase_compat=SELECT 1;" "schema=CREATE TABLE RPTSETREPORTCOVER (COVERTEXT text);"
            "demo=INSERT INTO RPTSETREPORTCOVER VALUES ('demo');")

# -- A taken port: refused before anything is made. ----------------------------------------------
case="taken port"
port=$(free_port)
python3 -c 'import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(); sys.stdout.write("listening\n"); sys.stdout.flush(); time.sleep(600)' \
    "$port" > "$work/listener.out" &
listener=$!
until grep -q listening "$work/listener.out" 2>/dev/null; do sleep 0.1; done
mkdir -p "$work/taken"
fake_root "$work/taken/root" "${good_files[@]}"
if make_demo_state "$work/taken/marrowfield" "$port" "$bindir" "$work/taken/root" 2>"$work/taken/errors"; then
    fail "the first run succeeded on a taken port"
fi
expect_one_line "$work/taken/errors" "port $port is taken"
kill "$listener"
wait "$listener" 2>/dev/null
listener=""
expect_nothing_left "$work/taken" "$port"

# -- A database file that fails to load: the server started for it is stopped, all removed. ------
case="failed load"
port=$(free_port)
mkdir -p "$work/load"
fake_root "$work/load/root" "kingbase_compat=SELECT 1;" "schema=CREATE TABLE broken (;"
if make_demo_state "$work/load/marrowfield" "$port" "$bindir" "$work/load/root" 2>"$work/load/errors"; then
    fail "the first run succeeded although a database file did not load"
fi
expect_one_line "$work/load/errors" "loading the demo database failed: .*syntax error"
expect_nothing_left "$work/load" "$port"

# -- An interrupted run: a signal to its whole process group, as Ctrl-C or a logout sends it. -------
# (SIGTERM: a background job of a script ignores SIGINT, and so would everything it starts.)
case="interrupted"
port=$(free_port)
mkdir -p "$work/stop"
fake_root "$work/stop/root" "kingbase_compat=SELECT pg_sleep(600);"
setsid bash -c 'source "$1/scripts/lib/pgcluster.sh"; make_demo_state "$2/marrowfield" "$3" "$4" "$2/root"' \
    _ "$root" "$work/stop" "$port" "$bindir" 2>"$work/stop/errors" &
runner=$!
# Wait until the load is under way: the server of the temporary folder accepts connections.
until ! port_is_free "$port" || ! kill -0 "$runner" 2>/dev/null; do sleep 0.2; done
sleep 1
kill -TERM -- "-$runner" 2>/dev/null
wait "$runner" 2>/dev/null
# The cleaning subshell may outlive the shell that started it; wait for it to finish.
for _ in $(seq 1 300); do
    ls -d "$work/stop"/.marrowfield.new-* >/dev/null 2>&1 || break
    sleep 0.2
done
expect_one_line "$work/stop/errors" "interrupted"
expect_nothing_left "$work/stop" "$port"

# -- Leftovers of a killed run are removed by the next run, which then succeeds. -----------------
case="finished after a killed run"
port=$(free_port)
mkdir -p "$work/ok/.marrowfield.new-KILLED/pgdata"
fake_root "$work/ok/root" "${good_files[@]}"
remove_unfinished_states "$work/ok/marrowfield"
[ ! -e "$work/ok/.marrowfield.new-KILLED" ] || fail "the killed run's folder was kept"
if ! make_demo_state "$work/ok/marrowfield" "$port" "$bindir" "$work/ok/root" 2>"$work/ok/errors"; then
    fail "the first run failed: $(cat "$work/ok/errors")"
fi
for made in ready db-password superuser-password pgdata/PG_VERSION webapp/qrlService/applications/qrlWeb.war/photo/001/org.jpg; do
    [ -e "$work/ok/marrowfield/$made" ] || fail "the finished state lacks $made"
done
[ ! -e "$work/ok/marrowfield/pgdata/postmaster.pid" ] || fail "the server of the finished state still runs"
! ls -d "$work/ok"/.marrowfield.new-* >/dev/null 2>&1 || fail "a temporary folder was left"
# The finished cluster holds the loaded database under the programs' password, owned by the
# programs' role, which is no superuser and cannot reach the server's files.
cluster_start "$work/ok/marrowfield/pgdata" "$port" || fail "the finished cluster does not start"
ownerpass=$(cat "$work/ok/marrowfield/db-password")
[ "$(psql_owner "$port" "$ownerpass" TARNBROOK -tA \
    -c 'SELECT COVERTEXT FROM RPTSETREPORTCOVER')" = demo ] || fail "the demo rows are not in TARNBROOK"
[ "$(psql_owner "$port" "$ownerpass" TARNBROOK -tA -c "SELECT r.rolsuper, r.rolcreaterole,
        pg_get_userbyid(d.datdba) = current_user, pg_get_userbyid(c.relowner) = current_user,
        pg_has_role('pg_read_server_files', 'MEMBER') OR pg_has_role('pg_write_server_files', 'MEMBER')
        FROM pg_roles r, pg_database d, pg_class c
        WHERE r.rolname = current_user AND d.datname = current_database() AND c.relname = 'rptsetreportcover'")" \
    = "f|f|t|t|f" ] || fail "the programs' role is not the database's ordinary owner"
[ "$ownerpass" != "$(cat "$work/ok/marrowfield/superuser-password")" ] || fail "the two roles share a password"
cluster_stop "$work/ok/marrowfield/pgdata"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all first-run cases passed"
