#!/usr/bin/env bash
# Readies the demo installation that ./run.sh starts Kivo on: usage demo.sh DEMO_DIR BUILD_DIR.
# A folder counts as an installation only with its MANIFEST.sha256, which the generator writes last; one without
# it (empty, or left half-written) is written anew. An existing installation is never rewritten: delete the folder
# to start afresh. The reader libraries are copied from the build on every call, so the demo never runs stale ones.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 DEMO_DIR BUILD_DIR" >&2; exit 2; }
demo=$1
build=$2

if [ -f "$demo/MANIFEST.sha256" ]; then
    echo "demo installation: $demo"
else
    echo "writing the demo installation: $demo"
    "$build/bin/mkreaderfix" --out "$demo" --demo --force
fi

# Renamed into place: a running Kivo keeps the library it mapped.
for lib in libkivo_expimp.so libkivo_login.so; do
    cp "$build/lib/kivo/$lib" "$demo/Reader/ExeDLL/.$lib.new"
    mv -f "$demo/Reader/ExeDLL/.$lib.new" "$demo/Reader/ExeDLL/$lib"
done
