#!/usr/bin/env bash
# Stops the private PostgreSQL cluster that run.sh started.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/pgcluster.sh"
if [ -n "${MARROWFIELD_DATA:-}" ]; then
    state=$MARROWFIELD_DATA
elif [ "$(id -u)" -eq 0 ]; then
    state=/var/lib/marrowfield
else
    state="${XDG_DATA_HOME:-$HOME/.local/share}/marrowfield"
fi
cluster_stop "$state/pgdata"
