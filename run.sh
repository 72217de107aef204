#!/usr/bin/env bash
# Installs what is missing, builds and starts Kivo.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target kivo
exec build/bin/kivo "$@"
