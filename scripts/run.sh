#!/usr/bin/env bash
# Installs what is missing, builds, starts the private PostgreSQL cluster on 127.0.0.1:54321
# (MARROWFIELD_PORT chooses another port, MARROWFIELD_DATA another folder for it) and starts the
# suite. The first run creates the cluster with the demo database, a random password and the
# demo photos; it is built in a temporary folder and renamed into place only when complete, so a
# run that fails or is interrupted leaves nothing behind that a later run would reuse.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/pgcluster.sh"
STEP_PREFIX="run: "

fail() {
    echo "run: $*" >&2
    exit 1
}

"$root/scripts/setup.sh"

preset=${MARROWFIELD_PRESET:-dev}
cmake --preset "$preset" -S "$root" >/dev/null
# Only what this script runs is built: the desktop programs, the companion that writes the
# settings and the stand-in programs they start. The tests and benchmarks are scripts/test.sh's.
known_targets=$(cmake --build --preset "$preset" --target help | sed -n 's/^\([A-Za-z0-9_.+-]*\): .*/\1/p')
targets=()
for target in LedgerhallTool Ledgerhall fixkit ledgerhall-cli $(cd "$root/tools" && ls -d */ 2>/dev/null | tr -d /); do
    if grep -qxF "$target" <<<"$known_targets"; then
        targets+=("$target")
    fi
done
cmake --build --preset "$preset" -j "$(nproc)" --target "${targets[@]}"
bindir="$root/build/$preset/bin"

port=${MARROWFIELD_PORT:-54321}
if [ -n "${MARROWFIELD_DATA:-}" ]; then
    state=$MARROWFIELD_DATA
elif [ "$(id -u)" -eq 0 ]; then
    state=/var/lib/marrowfield
else
    state="${XDG_DATA_HOME:-$HOME/.local/share}/marrowfield"
fi
datadir="$state/pgdata"
registry="$state/registry.reg"
ini="$state/statistics.ini"

# One run at a time sets the cluster up; the lock is let go before the suite starts. Servers
# are started without the lock's descriptor (9>&-), or they would hold it for their whole life.
mkdir -p "$(dirname "$state")"
exec 9>"$(dirname "$state")/.$(basename "$state").lock"
flock -n 9 || fail "another run is setting up the demo cluster in $state; try again when it is done"

# A state without the mark of a finished one, or made by an older version of this script (no
# superuser-password: its programs logged in as the cluster's superuser), is built anew.
remove_unfinished_states "$state"
if [ -d "$state" ] && { [ ! -f "$state/ready" ] || [ ! -f "$state/superuser-password" ]; }; then
    cluster_stop "$datadir" >/dev/null 2>&1 || true
    echo "run: removing the cluster an earlier run left in $state (unfinished, or with the programs logging in as a superuser)"
    rm -rf "$state"
fi

if [ ! -d "$state" ]; then
    echo "run: creating the demo database cluster in $datadir"
    make_demo_state "$state" "$port" "$bindir" "$root" 9>&- || exit 1
fi

password=$(cat "$state/db-password")
write_program_files "$bindir" "$ini" "$port" "$password" "$registry" \
    || fail "cannot write $ini"
# Programs started here are told where the settings are (MARROWFIELD_INI below); the copy beside
# them is for starting them by hand, as an installed site does.
cp "$ini" "$bindir/statistics.ini"
if as_cluster_owner "$(pg_bindir)/pg_ctl" -D "$datadir" status >/dev/null 2>&1; then
    echo "run: the demo cluster is already running"
elif ! port_is_free "$port"; then
    fail "port $port is taken by another program; free it or choose another port with MARROWFIELD_PORT"
else
    why=$(cluster_start "$datadir" "$port" 2>&1 9>&-) || fail "starting the database server failed: $why"
fi
exec 9>&-

export MARROWFIELD_INI="$ini"
export MARROWFIELD_REGISTRY="$registry"
# Qt wants a private runtime folder (owned by the user, mode 0700); root sessions and plain
# terminals often have none, and Qt would then warn at every start.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ] || [ ! -O "$XDG_RUNTIME_DIR" ]; then
    export XDG_RUNTIME_DIR="$state/runtime"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 0700 "$XDG_RUNTIME_DIR"
fi
echo "run: database TARNBROOK on 127.0.0.1:$port (stop it with: scripts/stop.sh)"
echo "run: demo logins: admin (password admin); wangfang, zhangsan, chenjing, wulijuan (password 123456)"
for program in LedgerhallTool Ledgerhall; do
    if [ -x "$bindir/$program" ]; then
        exec "$bindir/$program" "$@"
    fi
done
echo "run: no desktop program is built yet; checking the connection instead"
exec "$bindir/ledgerhall-cli" check-connection --ini "$ini"
