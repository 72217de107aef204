#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer, under the address and undefined-behaviour sanitizers, and runs
# one of them.
#   scripts/fuzz.sh                 build every target and list them
#   scripts/fuzz.sh NAME [SECONDS]  fuzz NAME (default 120 s); new crash inputs land in the build folder
# A failed configuration or build names the step and shows its errors; the whole output is in build-fuzz/build.log.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang++ >/dev/null || { echo "fuzz.sh: clang is not installed"; exit 1; }
mkdir -p build-fuzz
log=build-fuzz/build.log

# Runs a step with its output in the log; on failure says which step failed and shows its error lines.
step() {
    local what=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        echo "fuzz.sh: $what failed (the whole output is in $log):"
        grep -E "error|Error|FAILED|undefined reference" "$log" | head -n 40 || tail -n 40 "$log"
        exit 1
    fi
}

step "configuring build-fuzz" env CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_LIBFUZZER=ON -DKIVO_BUILD_GUI=OFF -DKIVO_BUILD_BENCH=OFF
if [ $# -eq 0 ]; then
    step "building the fuzz targets" cmake --build build-fuzz -j "$(nproc)"
    ls build-fuzz/fuzz 2>/dev/null || echo "no fuzz targets yet"
    exit 0
fi
name=$1
secs=${2:-120}
step "building ${name}_fuzz" cmake --build build-fuzz -j "$(nproc)" --target "${name}_fuzz"
corpus=tests/fuzz/corpus/$name
work=build-fuzz/corpus-$name
mkdir -p "$work" build-fuzz/crashes
cd build-fuzz/crashes
"../fuzz/${name}_fuzz" -max_total_time="$secs" "../../$work" "../../$corpus"
