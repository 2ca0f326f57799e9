#!/usr/bin/env bash
# The backup benchmark on a generated county of 50 000 members:
#   source <env file of scripts/dev-testdb.sh> && bench/backup/run-bench.sh [BUILD_DIR] [MEMBERS] [--verify]
# (a smaller county, e.g. 10000 members, for a quick look at where the time goes;
# BENCH_RUNS=3 runs the benchmark three times on the one county, for a median)
# Generates the county (SQL and photos) into a scratch folder, loads it into a scratch
# database of the running test server, runs bench_backup and drops the database again.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/dev}
members=${2:-50000}
work=$(mktemp -d)
source "$root/bench/support/county.sh"
trap 'drop_bench_databases bench_county; rm -rf "$work"' EXIT
cmake --build "$build" --target bench_backup dumpw restorew >/dev/null
python3 "$root/scripts/gen-demo-county.py" --members "$members" --sql "$work/county.sql" --photos "$work/photo"
load_county bench_county "$work/county.sql"
cat > "$work/registry.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\basesoft\\KingbaseES\\6.1]
"home"="$(cd "$build/bin" && pwd)"
REG
# BENCH_PREFIX runs the benchmark under a profiler, e.g. BENCH_PREFIX="perf record -g -o /tmp/bench.perf"
for run in $(seq "${BENCH_RUNS:-1}"); do
    echo "run $run: $(uptime)"
    MARROWFIELD_REGISTRY="$work/registry.reg" XDG_CACHE_HOME="$work/cache" ${BENCH_PREFIX:-} \
        "$build/bench/bin/bench_backup" bench_county "$work/photo" ${3:+"$3"}
done
