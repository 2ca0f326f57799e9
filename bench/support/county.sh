# Shared by the benchmark scripts: a generated county in a scratch database of the running test
# server (source the env file of scripts/dev-testdb.sh first). Source this file after setting
# 'root' to the project folder and 'work' to the script's scratch folder.
source "$root/scripts/lib/pgcluster.sh"

# As the programs' role; template1 carries the cluster's set-up part of the dialect file.
bench_psql() { psql_as "$MARROWFIELD_TEST_PGUSER" "$MARROWFIELD_TEST_PGPORT" "$MARROWFIELD_TEST_PGPASSWORD" "$@"; }

# Drops the named scratch databases; for the scripts' exit trap.
drop_bench_databases() {
    local db
    for db in "$@"; do
        bench_psql postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1 || true
    done
}

# load_county DB SQL_FILE: a new database with the schema, the metadata and the county's rows.
load_county() {
    local db=$1 sql=$2 f
    bench_psql postgres -c "CREATE DATABASE $db TEMPLATE template1" >/dev/null
    for f in kingbase_compat schema metadata t_dict_hz; do
        bench_psql "$db" -f "$root/db/$f.sql" >/dev/null
    done
    bench_psql "$db" -f "$sql" >/dev/null
}
