#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite, then every benchmark once as a smoke run,
# then the non-GUI tests again under the address and undefined-behaviour sanitizers. Each test program runs whole,
# its tests shuffled: the seed is printed, and GTEST_RANDOM_SEED=<seed> ./test.sh repeats the order.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

JOBS=$(nproc)
export QT_QPA_PLATFORM=offscreen
export GTEST_RANDOM_SEED=${GTEST_RANDOM_SEED:-$((RANDOM % 99999 + 1))}
echo "== test order: shuffled with seed $GTEST_RANDOM_SEED"
# The tests' installations go to a RAM disk where the machine has one with room: the kill tests' tens of thousands
# of flushes then cost nothing, and what they check (a killed process) does not depend on the disk.
shm_free_kb=$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 {print $4}' || true)
if [ "${shm_free_kb:-0}" -ge 2000000 ]; then
    # No dot in the name: the archive reader decides on a dot anywhere in a path.
    TMPDIR=$(mktemp -d /dev/shm/kivo-tests-XXXXXX)
    export TMPDIR
    trap 'rm -rf "$TMPDIR"' EXIT
fi

# House rules no compiler checks: the layering of the folders and one format.
./scripts/check-layers.sh
./scripts/check-format.sh

# Release without debug information (CI builds everything twice, and debug information dominates the I/O), in the
# build folder ./run.sh starts the program from.
./scripts/configure.sh build
cmake --build build -j "$JOBS"
(cd build && ctest --output-on-failure -j "$JOBS")

for b in build/bench/*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    KIVO_BENCH_SMOKE=1 "$b" --benchmark_min_time=0.01
done

# Unoptimised: with the sanitizers' instrumentation -O0 compiles about 40 % faster than -O1.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0" \
      -DCMAKE_C_FLAGS_DEBUG="-O0" -DKIVO_SANITIZE=ON -DKIVO_BUILD_GUI=OFF -DKIVO_BUILD_BENCH=OFF -DKIVO_WERROR=ON
cmake --build build-asan -j "$JOBS"
(cd build-asan && ctest -L nongui --output-on-failure -j "$JOBS")
