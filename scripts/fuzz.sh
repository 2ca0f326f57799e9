#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, default 60) on its seed corpus in fuzz/<name>/corpus, where fuzz/<name>/
# holds the target's source and CMakeLists.txt (marrowfield_add_fuzzer(<name> ...)).
# A finding fails the script and leaves the crashing input in build/fuzz/findings/<name>/.
# A fuzzer's own libFuzzer flags (one a line, "#" starts a comment) go in fuzz/<name>/<name>.options;
# its -max_len there replaces the default 65536, which is too short for some hostile shapes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
# A fixed seed makes the inputs tried repeatable (a machine as fast as CI's tries the same ones
# in the same order), so a red run can be replayed. FUZZ_SEED=0 picks a new seed each run, for
# exploring beyond the gate.
seed=${FUZZ_SEED:-1}
# Presets are read from the current folder, for configuring and for building alike.
cd "$root"
cmake --preset fuzz >/dev/null
list="$root/build/fuzz/fuzz/fuzzers.txt"
[ -s "$list" ] || { echo "fuzz: no fuzzers"; exit 0; }
# Only the fuzzers and what they link: the programs are built and tested by test.sh.
mapfile -t targets < <(grep -v '^$' "$list")
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]}"
status=0
while read -r name; do
    [ -n "$name" ] || continue
    # Seeds live in fuzz/<name>/corpus; new inputs found here stay in the build folder.
    corpus="$root/build/fuzz/corpus/$name"
    findings="$root/build/fuzz/findings/$name"
    mkdir -p "$corpus" "$findings"
    if [ -d "$root/fuzz/$name/corpus" ]; then cp -r "$root/fuzz/$name/corpus/." "$corpus/"; fi
    log="$root/build/fuzz/$name.log"
    options=()
    if [ -f "$root/fuzz/$name/$name.options" ]; then
        mapfile -t options < <(sed -e 's/#.*//' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' \
            "$root/fuzz/$name/$name.options" | grep -v '^$')
    fi
    max_len=(-max_len=65536)
    for option in "${options[@]}"; do
        case "$option" in -max_len=*) max_len=() ;; esac
    done
    echo "fuzz: $name for ${seconds}s ${max_len[*]} ${options[*]}"
    if ( cd "$root/build/fuzz" && "./fuzz/bin/$name" -seed="$seed" -max_total_time="$seconds" -rss_limit_mb=2048 \
            "${max_len[@]}" "${options[@]}" -print_final_stats=0 -artifact_prefix="$findings/" \
            "$corpus" >"$log" 2>&1 ); then
        tail -n 2 "$log"
    else
        echo "fuzz: $name FOUND A FAULT (inputs in $findings):"
        tail -n 60 "$log"
        status=1
    fi
done < "$list"
if [ "$status" -eq 0 ]; then
    echo "fuzz: all fuzzers ran without a finding"
fi
exit "$status"
