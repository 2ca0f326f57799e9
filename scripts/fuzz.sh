#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, default 60) on its seed corpus in fuzz/<name>/corpus, where fuzz/<name>/
# holds the target's source and CMakeLists.txt (marrowfield_add_fuzzer(<name> ...)).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
cmake --preset fuzz -S "$root" >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
list="$root/build/fuzz/fuzz/fuzzers.txt"
[ -s "$list" ] || { echo "fuzz: no fuzzers"; exit 0; }
while read -r name; do
    [ -n "$name" ] || continue
    # Seeds live in fuzz/<name>/corpus; new inputs found here stay in the build folder.
    corpus="$root/build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    if [ -d "$root/fuzz/$name/corpus" ]; then cp -r "$root/fuzz/$name/corpus/." "$corpus/"; fi
    echo "fuzz: $name for ${seconds}s"
    ( cd "$root/build/fuzz" && "./fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=0 "$corpus" 2>&1 | tail -n 3 )
done < "$list"
echo "fuzz: all fuzzers ran without a finding"
