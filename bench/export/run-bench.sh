#!/usr/bin/env bash
# The export benchmark on a generated county of 50 000 members:
#   source <env file of scripts/dev-testdb.sh> && bench/export/run-bench.sh [BUILD_DIR] [MEMBERS] [SQL_FILE]
# Generates the county's SQL (or takes SQL_FILE, made by scripts/gen-demo-county.py), loads it
# into a scratch database of the running test server, runs bench_export and drops the database.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/lib/pgcluster.sh"
build=${1:-$root/build/dev}
members=${2:-50000}
work=$(mktemp -d)
bench_psql() { psql_as "$MARROWFIELD_TEST_PGUSER" "$MARROWFIELD_TEST_PGPORT" "$MARROWFIELD_TEST_PGPASSWORD" "$@"; }
trap 'bench_psql postgres -c "DROP DATABASE IF EXISTS bench_export WITH (FORCE)" >/dev/null 2>&1; rm -rf "$work"' EXIT
cmake --build "$build" --target bench_export >/dev/null
sql=${3:-}
if [ -z "$sql" ]; then
    sql="$work/county.sql"
    python3 "$root/scripts/gen-demo-county.py" --members "$members" --sql "$sql"
fi
bench_psql postgres -c "CREATE DATABASE bench_export TEMPLATE template1" >/dev/null
for f in kingbase_compat schema metadata t_dict_hz; do
    bench_psql bench_export -f "$root/db/$f.sql" >/dev/null
done
bench_psql bench_export -f "$sql" >/dev/null
bench_psql bench_export -c "ANALYZE" >/dev/null 2>&1
XDG_CACHE_HOME="$work/cache" "$build/bench/bin/bench_export" bench_export
