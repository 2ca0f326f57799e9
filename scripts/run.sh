#!/usr/bin/env bash
# Installs what is missing, builds, starts the private PostgreSQL cluster on 127.0.0.1:54321
# (created with the demo database and a random password on the first run) and starts the suite.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/pgcluster.sh"

"$root/scripts/setup.sh"

preset=${MARROWFIELD_PRESET:-dev}
cmake --preset "$preset" -S "$root" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
bindir="$root/build/$preset/bin"

port=54321
if [ "$(id -u)" -eq 0 ]; then
    state=/var/lib/marrowfield
else
    state="${XDG_DATA_HOME:-$HOME/.local/share}/marrowfield"
fi
datadir="$state/pgdata"
pwfile="$state/db-password"
registry="$state/registry.reg"
mkdir -p "$state"
chmod 755 "$state"

if [ ! -f "$datadir/PG_VERSION" ]; then
    echo "run: creating the demo database cluster in $datadir"
    rm -rf "$datadir"
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        password=$(random_password)
        write_program_files "$bindir" "$port" "$password" "$registry" 2>/dev/null && break
        password=""
    done
    [ -n "$password" ] || { echo "run: cannot write statistics.ini" >&2; exit 1; }
    ( umask 077; printf '%s' "$password" > "$pwfile" )
    cluster_init "$datadir" "$password"
    cluster_start "$datadir" "$port"
    load_database "$root" "$port" "$password" TARNBROOK
else
    password=$(cat "$pwfile")
    write_program_files "$bindir" "$port" "$password" "$registry"
    if ! port_is_free "$port"; then
        echo "run: a server already listens on port $port; using it"
    else
        cluster_start "$datadir" "$port"
    fi
fi

export MARROWFIELD_REGISTRY="$registry"
echo "run: database TARNBROOK on 127.0.0.1:$port (stop it with: scripts/stop.sh)"
for program in LedgerhallTool Ledgerhall; do
    if [ -x "$bindir/$program" ]; then
        exec "$bindir/$program" "$@"
    fi
done
echo "run: no desktop program is built yet; checking the connection instead"
exec "$bindir/ledgerhall-cli" check-connection --ini "$bindir/statistics.ini"
