#!/usr/bin/env bash
# Installs everything the build, the tests and the programs need on Debian 12, and registers
# the PostgreSQL ODBC driver under the driver names the settings file uses. Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-base-dev-tools libqt6sql6-odbc libgl-dev
    unixodbc unixodbc-dev odbc-postgresql libpq-dev
    postgresql postgresql-client
    zlib1g-dev libpugixml-dev libarchive-dev libxcb1-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    python3 unicode-data
    fonts-noto-cjk xvfb xauth
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The settings file names the driver as the database vendor's; both names lead to psqlODBC.
driver_lib=$(find /usr/lib -name psqlodbcw.so 2>/dev/null | head -n 1)
if [ -z "$driver_lib" ]; then
    echo "setup: psqlodbcw.so not found after installing odbc-postgresql" >&2
    exit 1
fi
for name in "KingbaseES 6 ODBC driver" "KingbaseES ODBC driver"; do
    if ! odbcinst -q -d -n "$name" >/dev/null 2>&1; then
        tmp=$(mktemp)
        printf '[%s]\nDescription=PostgreSQL ODBC driver standing in for the KingbaseES driver\nDriver=%s\nSetup=%s\nUsageCount=1\n' \
            "$name" "$driver_lib" "$driver_lib" > "$tmp"
        as_root odbcinst -i -d -f "$tmp" >/dev/null
        rm -f "$tmp"
        echo "setup: registered ODBC driver '$name'"
    fi
done
