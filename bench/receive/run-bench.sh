#!/usr/bin/env bash
# The receive benchmark on a generated county of 50 000 members:
#   source <env file of scripts/dev-testdb.sh> && bench/receive/run-bench.sh [BUILD_DIR] [MEMBERS]
# (a smaller county, e.g. 10000 members, for a quick look at where the time goes)
# Generates the county (SQL and photos) into a scratch folder, loads it into a scratch
# database of the running test server, copies it emptied as the receiving database, runs bench_receive and drops both again.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/lib/pgcluster.sh"
build=${1:-$root/build/dev}
members=${2:-50000}
work=$(mktemp -d)
# As the programs' role; template1 carries the cluster's set-up part of the dialect file.
bench_psql() { psql_as "$MARROWFIELD_TEST_PGUSER" "$MARROWFIELD_TEST_PGPORT" "$MARROWFIELD_TEST_PGPASSWORD" "$@"; }
trap 'bench_psql postgres -c "DROP DATABASE IF EXISTS bench_county WITH (FORCE)" -c "DROP DATABASE IF EXISTS bench_receiver WITH (FORCE)" >/dev/null 2>&1; rm -rf "$work"' EXIT
cmake --build "$build" --target bench_receive >/dev/null
python3 "$root/scripts/gen-demo-county.py" --members "$members" --sql "$work/county.sql"
bench_psql postgres -c "CREATE DATABASE bench_county TEMPLATE template1" >/dev/null
for f in kingbase_compat schema metadata t_dict_hz; do
    bench_psql bench_county -f "$root/db/$f.sql" >/dev/null
done
bench_psql bench_county -f "$work/county.sql" >/dev/null
# The receiving database: the same structure and metadata, no organisation and no member.
bench_psql postgres -c "CREATE DATABASE bench_receiver TEMPLATE bench_county" >/dev/null
bench_psql bench_receiver -c "SELECT PRO_CLEARINFO()" -c "DELETE FROM INCREMENTVERSION" >/dev/null
# BENCH_PREFIX runs the benchmark under a profiler, e.g. BENCH_PREFIX="perf record -g -o /tmp/bench.perf"
XDG_CACHE_HOME="$work/cache" ${BENCH_PREFIX:-} "$build/bench/bin/bench_receive" bench_county bench_receiver
