#!/usr/bin/env bash
# The receive benchmark on a generated county of 50 000 members:
#   source <env file of scripts/dev-testdb.sh> && bench/receive/run-bench.sh [BUILD_DIR] [MEMBERS]
# (a smaller county, e.g. 10000 members, for a quick look at where the time goes)
# With BENCH_KEEP=DIR the generated county and the package written from it stay in DIR and are
# used again by the next run with the same member count (writing them takes minutes).
# Generates the county (SQL and photos) into a scratch folder, loads it into a scratch
# database of the running test server, copies it emptied as the receiving database, runs bench_receive and drops both again.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/dev}
members=${2:-50000}
work=$(mktemp -d)
source "$root/bench/support/county.sh"
# A run that was stopped hard leaves its databases behind (the exit trap never ran, or its drop
# failed while the server was still busy with them): they go first, and the run waits for that.
for attempt in 1 2 3 4 5 6 7 8 9 10; do
    left=$(bench_psql postgres -Atc "SELECT datname FROM pg_database WHERE datname IN ('bench_county', 'bench_receiver')")
    [ -z "$left" ] && break
    for db in $left; do
        bench_psql postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null || true
    done
    [ "$attempt" -lt 10 ] || { echo "left over from an earlier run and not dropped: $left" >&2; rm -rf "$work"; exit 1; }
    sleep 1
done
trap 'drop_bench_databases bench_county bench_receiver; rm -rf "$work"' EXIT
cmake --build "$build" --target bench_receive >/dev/null
keep=${BENCH_KEEP:-$work}
mkdir -p "$keep"
county="$keep/county-$members.sql"
[ -s "$county" ] || python3 "$root/scripts/gen-demo-county.py" --members "$members" --sql "$county"
load_county bench_county "$county"
# The receiving database: the same structure and metadata, no organisation and no member.
bench_psql postgres -c "CREATE DATABASE bench_receiver TEMPLATE bench_county" >/dev/null
bench_psql bench_receiver -c "SELECT PRO_CLEARINFO()" -c "DELETE FROM INCREMENTVERSION" >/dev/null
# BENCH_PREFIX runs the benchmark under a profiler, e.g. BENCH_PREFIX="perf record -g -o /tmp/bench.perf";
# BENCH_PROGRAM runs another build of bench_receive (an older one, to compare on the same input).
XDG_CACHE_HOME="$work/cache" ${BENCH_PREFIX:-} "${BENCH_PROGRAM:-$build/bench/bin/bench_receive}" bench_county bench_receiver \
    "$(if [ -n "${BENCH_KEEP:-}" ]; then echo "$keep/return-$members.sue"; fi)"
