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
    dpkg-dev
    fonts-noto-cjk xvfb xauth
    qt6-translations-l10n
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

# The settings file names the driver as the database vendor's (DRIVER={KingbaseES 6 ODBC driver}
# in the connection string); both names lead to psqlODBC. Logging stays off: with CommLog=1 the
# driver writes every connection to a psqlodbc_*.log file in the shared /tmp, through a name
# another local user can plant as a link. psqlODBC takes its logging defaults from the section
# of its own name ("PostgreSQL Unicode", whose Debian default is CommLog=1), whatever name the
# connection uses, and a CommLog key in the connection string does not stop that log; so the
# keys are set in the driver's own sections as well as in ours.
driver_lib=$(find /usr/lib -name psqlodbcw.so 2>/dev/null | head -n 1)
if [ -z "$driver_lib" ]; then
    echo "setup: psqlodbcw.so not found after installing odbc-postgresql" >&2
    exit 1
fi
our_drivers=("KingbaseES 6 ODBC driver" "KingbaseES ODBC driver")
for name in "${our_drivers[@]}"; do
    if ! odbcinst -q -d -n "$name" >/dev/null 2>&1; then
        tmp=$(mktemp)
        printf '[%s]\nDescription=PostgreSQL ODBC driver standing in for the KingbaseES driver\nDriver=%s\nSetup=%s\nCommLog=0\nDebug=0\nUsageCount=1\n' \
            "$name" "$driver_lib" "$driver_lib" > "$tmp"
        as_root odbcinst -i -d -f "$tmp" >/dev/null
        rm -f "$tmp"
        echo "setup: registered ODBC driver '$name'"
    fi
done

# logging_off FILE SECTION... : prints FILE with CommLog=0 and Debug=0 in each SECTION it has
# (replacing the keys' values, or adding the keys at the section's end); other lines unchanged.
logging_off() {
    local file=$1
    shift
    awk -v sections="$(printf '%s\n' "$@")" '
        BEGIN { n = split(sections, list, "\n"); for (i = 1; i <= n; i++) if (list[i] != "") wanted[list[i]] = 1 }
        function finish() {
            if (inside) { if (!seen["commlog"]) print "CommLog=0"; if (!seen["debug"]) print "Debug=0" }
            inside = 0; delete seen
        }
        /^[ \t]*\[.*\][ \t]*$/ {
            finish()
            name = $0; sub(/^[ \t]*\[/, "", name); sub(/\][ \t]*$/, "", name)
            inside = (name in wanted)
            print; next
        }
        inside && /^[ \t]*[A-Za-z]+[ \t]*=/ {
            key = $0; sub(/[ \t]*=.*/, "", key); sub(/^[ \t]*/, "", key); key = tolower(key)
            if (key == "commlog" || key == "debug") { seen[key] = 1; print (key == "commlog" ? "CommLog=0" : "Debug=0"); next }
        }
        inside && /^[ \t]*$/ { finish() }
        { print }
        END { finish() }
    ' "$file"
}

drivers_ini=$(odbcinst -j | sed -n 's/^DRIVERS\.*: *//p')
if [ -f "$drivers_ini" ]; then
    tmp=$(mktemp)
    logging_off "$drivers_ini" "${our_drivers[@]}" "PostgreSQL Unicode" "PostgreSQL ANSI" > "$tmp"
    if ! cmp -s "$tmp" "$drivers_ini"; then
        # In place, so the file keeps its owner and mode.
        as_root sh -c 'cat "$1" > "$2"' _ "$tmp" "$drivers_ini"
        echo "setup: ODBC driver logging switched off in $drivers_ini"
    fi
    rm -f "$tmp"
fi
