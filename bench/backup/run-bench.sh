#!/usr/bin/env bash
# The backup benchmark on a generated county of 50 000 members:
#   source <env file of scripts/dev-testdb.sh> && bench/backup/run-bench.sh [BUILD_DIR] [MEMBERS] [--verify]
# (a smaller county, e.g. 10000 members, for a quick look at where the time goes)
# Generates the county (SQL and photos) into a scratch folder, loads it into a scratch
# database of the running test server, runs bench_backup and drops the database again.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/lib/pgcluster.sh"
build=${1:-$root/build/dev}
members=${2:-50000}
work=$(mktemp -d)
trap 'psql_admin "$MARROWFIELD_TEST_PGPORT" "$MARROWFIELD_TEST_PGPASSWORD" postgres -c "DROP DATABASE IF EXISTS bench_county WITH (FORCE)" >/dev/null 2>&1; rm -rf "$work"' EXIT
cmake --build "$build" --target bench_backup dumpw restorew >/dev/null
python3 "$root/scripts/gen-demo-county.py" --members "$members" --sql "$work/county.sql" --photos "$work/photo"
psql_admin "$MARROWFIELD_TEST_PGPORT" "$MARROWFIELD_TEST_PGPASSWORD" postgres \
    -c "CREATE DATABASE bench_county ENCODING 'UTF8' TEMPLATE template0" >/dev/null
for f in kingbase_compat schema metadata t_dict_hz; do
    psql_admin "$MARROWFIELD_TEST_PGPORT" "$MARROWFIELD_TEST_PGPASSWORD" bench_county -f "$root/db/$f.sql" >/dev/null
done
psql_admin "$MARROWFIELD_TEST_PGPORT" "$MARROWFIELD_TEST_PGPASSWORD" bench_county -f "$work/county.sql" >/dev/null
cat > "$work/registry.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\basesoft\\KingbaseES\\6.1]
"home"="$(cd "$build/bin" && pwd)"
REG
MARROWFIELD_REGISTRY="$work/registry.reg" XDG_CACHE_HOME="$work/cache" \
    "$build/bench/bin/bench_backup" bench_county "$work/photo" ${3:+"$3"}
