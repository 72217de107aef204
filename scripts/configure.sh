#!/usr/bin/env bash
# Configures the build folder that ./test.sh and ./run.sh share, in one way, so either finds the other's build
# current: Release without debug information, warnings as errors. Usage: configure.sh BUILD_DIR [cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
shift
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_WERROR=ON "$@"
