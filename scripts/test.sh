#!/usr/bin/env bash
# Builds the project and runs the whole test suite against a private PostgreSQL server on a
# free port, which it starts and stops itself. Usage: scripts/test.sh [ctest args...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/pgcluster.sh"
STEP_PREFIX="test: "

"$root/scripts/setup.sh"

preset=${MARROWFIELD_PRESET:-ci}
cmake --preset "$preset" -S "$root" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
bindir="$root/build/$preset/bin"

work=$(mktemp -d /tmp/marrowfield-test.XXXXXX)
cleanup() {
    cluster_stop "$work/pgdata"
    rm -rf "$work"
}
trap cleanup EXIT

start_test_server "$work" "$bindir" "$root"
echo "test: PostgreSQL on 127.0.0.1:$SERVER_PORT"
source "$work/env.sh"

ctest --preset "$preset" -j "$(nproc)" "$@"

if [ -x "$root/scripts/fuzz.sh" ] && [ "${CI:-}" = "true" ]; then
    "$root/scripts/fuzz.sh"
fi
