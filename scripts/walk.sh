#!/usr/bin/env bash
# Random walks through the main window under the address and undefined-behaviour sanitizers:
#   scripts/walk.sh SECONDS [SEED] [STEPS]
# Configures build-walk (sanitizers on, the GUI included), builds kivo-walk with the generated installation it starts
# on, then walks seeds from SEED (default 1) on, STEPS steps each (default 200), until SECONDS are used. A finding
# prints its seed, its steps and a shrunk list of steps that still fails; the exit code is then 1.
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 3 ] || { echo "usage: $0 SECONDS [SEED] [STEPS]" >&2; exit 2; }
secs=$1
seed=${2:-1}
steps=${3:-200}
cd "$(dirname "$0")/.."
build=build-walk
JOBS=${JOBS:-$(nproc)}
launcher=()
# The compiler cache, where there is one: a second checkout builds from the first one's objects.
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/build.ninja" ]; then
    # -O1: the walk spends its time in the program, which unoptimised runs several times slower.
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DKIVO_SANITIZE=ON -DKIVO_BUILD_GUI=ON -DKIVO_BUILD_BENCH=OFF \
        "${launcher[@]}" >/dev/null
fi
# kivo-walk depends on the generated installations it copies (build-walk/fixtures): the build writes them.
cmake --build "$build" -j "$JOBS" --target kivo-walk
QT_QPA_PLATFORM=offscreen "$build/bin/kivo-walk" --seed "$seed" --steps "$steps" --seconds "$secs"
