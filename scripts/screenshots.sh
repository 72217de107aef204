#!/usr/bin/env bash
# Pictures of the main window for looking at by eye: usage screenshots.sh DIR [BUILD_DIR].
# Builds kivo-shots and the generated installation it starts on (BUILD_DIR/fixtures/base, written anew when older than the generator),
# then runs it under xvfb-run at scale 1 (DIR) and 2 (DIR/x2): the empty window in both menu styles, runs 1, 2
# and 9 on each working page, the calculation dialog and the layout editor, the spectrum in 2-D and 3-D, a standard
# curve and an enzyme plot with their fit results windows, the print pages dialog, the test-run manager, and runs 1
# and 2 before and after Close All > Save All and reopening (the standard curve and the signal page).
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 DIR [BUILD_DIR]" >&2; exit 2; }
dir=$(realpath -m "$1")
cd "$(dirname "$0")/.."
build=${2:-build}
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian's xvfb)" >&2; exit 2; }

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j3 --target kivo-shots mkreaderfix
# Written anew when missing or older than the generator.
if [ ! "$build/fixtures/base/MANIFEST.sha256" -nt "$build/bin/mkreaderfix" ]; then
    "$build/bin/mkreaderfix" --out "$build/fixtures" --all-variants --large --orbital --force \
        --lib-dir "$build/lib/kivo"
fi

mkdir -p "$dir/x2"
xvfb-run -a -s "-screen 0 1600x1200x24" "$build/bin/kivo-shots" "$dir"
QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 3200x2400x24" "$build/bin/kivo-shots" "$dir/x2"
echo "pictures in $dir"
