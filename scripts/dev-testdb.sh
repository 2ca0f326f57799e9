#!/usr/bin/env bash
# A long-lived copy of the test server for working on one test at a time:
#   scripts/dev-testdb.sh start [BUILD_DIR]   start it (or reload the database files) and print the env file
#   scripts/dev-testdb.sh stop
# MARROWFIELD_DEVDB chooses another folder (and so another server) than /tmp/marrowfield-devdb.
# Then: source /tmp/marrowfield-devdb/env.sh && build/<dir>/tests/bin/<suite>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/pgcluster.sh"
STEP_PREFIX="dev-testdb: "
work=${MARROWFIELD_DEVDB:-/tmp/marrowfield-devdb}
case "${1:-start}" in
    start)
        builddir=${2:-$root/build/dev}
        [ -x "$builddir/bin/ledgerhall-cli" ] || cmake --build "$builddir" --target ledgerhall-cli
        # (A server of an older script, whose tests logged in as the superuser, has no
        # superuser-password file: it is made anew below.)
        if [ -f "$work/env.sh" ] && [ -f "$work/pgdata/postmaster.pid" ] && [ -f "$work/superuser-password" ]; then
            source "$work/env.sh"
            superpass=$(cat "$work/superuser-password")
            # Reload the database files into fresh databases, and the photos that belong to them.
            psql_owner "$MARROWFIELD_TEST_PGPORT" "$MARROWFIELD_TEST_PGPASSWORD" postgres \
                -c 'DROP DATABASE IF EXISTS "TARNBROOK" WITH (FORCE)' \
                -c 'DROP DATABASE IF EXISTS "TARNBROOK_TEMPLATE" WITH (FORCE)'
            run_step "$work/step.log" "loading the demo database" \
                load_test_databases "$root" "$MARROWFIELD_TEST_PGPORT" "$superpass" "$MARROWFIELD_TEST_PGPASSWORD"
            run_step "$work/step.log" "writing the demo photos" \
                install_demo_photos "$root" "$(photo_folder "$MARROWFIELD_REGISTRY")"
            rm -f "$work/step.log"
        else
            # Whatever an earlier start left half made goes, its server first.
            cluster_stop "$work/pgdata" >/dev/null 2>&1 || true
            rm -rf "$work"
            if ! start_test_server "$work" "$builddir/bin" "$root"; then
                rm -rf "$work"
                exit 1
            fi
        fi
        echo "$work/env.sh"
        ;;
    stop)
        cluster_stop "$work/pgdata"
        rm -rf "$work"
        ;;
esac
