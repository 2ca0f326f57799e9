#!/usr/bin/env bash
# Builds the project and runs the whole test suite against a private PostgreSQL server on a
# free port, which it starts and stops itself. Usage: scripts/test.sh [ctest args...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/pgcluster.sh"

"$root/scripts/setup.sh"

preset=${MARROWFIELD_PRESET:-ci}
cmake --preset "$preset" -S "$root" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
bindir="$root/build/$preset/bin"

work=$(mktemp -d /tmp/marrowfield-test.XXXXXX)
chmod 755 "$work"
datadir="$work/pgdata"
cleanup() {
    cluster_stop "$datadir"
    rm -rf "$work"
}
trap cleanup EXIT

port=$(free_port)
# Pick a password whose scrambled form can live in an INI line, then build the cluster with it.
for _ in 1 2 3 4 5 6 7 8 9 10; do
    password=$(random_password)
    write_program_files "$bindir" "$port" "$password" "$work/registry.reg" 2>/dev/null && break
    password=""
done
[ -n "$password" ] || { echo "test: cannot write statistics.ini" >&2; exit 1; }
cluster_init "$datadir" "$password"
cluster_start "$datadir" "$port"
echo "test: PostgreSQL on 127.0.0.1:$port"

# TARNBROOK is what the programs open; the template is never connected to, so that tests can
# copy fresh databases from it while others run.
load_database "$root" "$port" "$password" TARNBROOK
psql_admin "$port" "$password" postgres -c 'CREATE DATABASE "TARNBROOK_TEMPLATE" TEMPLATE "TARNBROOK"'

export MARROWFIELD_REGISTRY="$work/registry.reg"
export MARROWFIELD_TEST_PGPORT="$port"
export MARROWFIELD_TEST_PGPASSWORD="$password"
export MARROWFIELD_TEST_DATABASE=TARNBROOK
export MARROWFIELD_TEST_TEMPLATE=TARNBROOK_TEMPLATE
export MARROWFIELD_TEST_INI="$bindir/statistics.ini"
export MARROWFIELD_TEST_WORKDIR="$work"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

ctest --preset "$preset" -j "$(nproc)" "$@"

if [ -x "$root/scripts/fuzz.sh" ] && [ "${CI:-}" = "true" ]; then
    "$root/scripts/fuzz.sh"
fi
