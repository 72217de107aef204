#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs one of them.
#   scripts/fuzz.sh                 list the targets
#   scripts/fuzz.sh NAME [SECONDS]  fuzz NAME (default 120 s); new crash inputs land in the build folder
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang++ >/dev/null || { echo "clang is not installed"; exit 1; }
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_LIBFUZZER=ON \
    -DKIVO_BUILD_GUI=OFF -DKIVO_BUILD_BENCH=OFF >/dev/null
if [ $# -eq 0 ]; then
    cmake --build build-fuzz -j "$(nproc)" >/dev/null
    ls build-fuzz/fuzz 2>/dev/null || echo "no fuzz targets yet"
    exit 0
fi
name=$1
secs=${2:-120}
cmake --build build-fuzz -j "$(nproc)" --target "${name}_fuzz"
corpus=tests/fuzz/corpus/$name
work=build-fuzz/corpus-$name
mkdir -p "$work" build-fuzz/crashes
cd build-fuzz/crashes
"../fuzz/${name}_fuzz" -max_total_time="$secs" "../../$work" "../../$corpus"
