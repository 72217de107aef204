#!/usr/bin/env bash
# Installs what is missing, builds and starts Kivo. Without --root (and without KIVO_ROOT) it starts on the demo
# installation in demo/, written on the first start (see scripts/demo.sh); other arguments pass on to kivo.
# It builds into build/ as ./test.sh does, so after ./test.sh it starts without compiling; on its own it builds only
# the program and what it loads.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/configure.sh build >/dev/null
cmake --build build -j "$(nproc)" --target kivo mkreaderfix kivo_expimp kivo_login CurveFitPackage

for arg in "$@"; do
    case "$arg" in
    --root | --root=*) exec build/bin/kivo "$@" ;;
    esac
done
[ -z "${KIVO_ROOT:-}" ] || exec build/bin/kivo "$@"

./scripts/demo.sh demo build
exec build/bin/kivo --root "$PWD/demo" "$@"
