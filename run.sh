#!/usr/bin/env bash
# Installs what is missing, builds and starts Kivo. Without --root (and without KIVO_ROOT) it starts on the demo
# installation in demo/, written on the first start (see scripts/demo.sh); other arguments pass on to kivo.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target kivo mkreaderfix kivo_expimp kivo_login

for arg in "$@"; do
    case "$arg" in
    --root | --root=*) exec build/bin/kivo "$@" ;;
    esac
done
[ -z "${KIVO_ROOT:-}" ] || exec build/bin/kivo "$@"

./scripts/demo.sh demo build
exec build/bin/kivo --root "$PWD/demo" "$@"
