#!/usr/bin/env bash
# db/demo.sql is what scripts/gen-demo-county.py writes with its defaults, so the photo tree the
# scripts install with the same program belongs to its rows. After a change of the generator:
#     scripts/gen-demo-county.py --sql db/demo.sql
set -uo pipefail
root=$1
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
python3 "$root/scripts/gen-demo-county.py" --sql "$fresh" || exit 1
if ! cmp -s "$fresh" "$root/db/demo.sql"; then
    echo "db/demo.sql differs from the generator's output; write it again with scripts/gen-demo-county.py --sql db/demo.sql"
    diff "$root/db/demo.sql" "$fresh" | head -n 20
    exit 1
fi
