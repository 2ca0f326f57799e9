#!/usr/bin/env bash
# The export benchmark on a generated county of 50 000 members:
#   source <env file of scripts/dev-testdb.sh> && bench/export/run-bench.sh [BUILD_DIR] [MEMBERS] [SQL_FILE]
# Generates the county's SQL (or takes SQL_FILE, made by scripts/gen-demo-county.py), loads it
# into a scratch database of the running test server, runs bench_export and drops the database.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/dev}
members=${2:-50000}
work=$(mktemp -d)
source "$root/bench/support/county.sh"
trap 'drop_bench_databases bench_export; rm -rf "$work"' EXIT
cmake --build "$build" --target bench_export >/dev/null
sql=${3:-}
if [ -z "$sql" ]; then
    sql="$work/county.sql"
    python3 "$root/scripts/gen-demo-county.py" --members "$members" --sql "$sql"
fi
load_county bench_export "$sql"
# Vacuumed as a database in use would be: the first read after a bulk load sets every row's
# hint bits, which would slow whichever step reads first (the baseline).
bench_psql bench_export -c "VACUUM ANALYZE" >/dev/null 2>&1
XDG_CACHE_HOME="$work/cache" "$build/bench/bin/bench_export" bench_export
