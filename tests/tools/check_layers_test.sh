#!/usr/bin/env bash
# check-layers on a small repository of planted includes: each wrong one is named, the allowed ones are not, and the
# check fails; without them it passes.
set -euo pipefail
script=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
git init -q .
mkdir -p scripts core model data/rules calcdialogs/widgets app tools/walk tools/harness
cp "$script" scripts/
printf '#include "core/Base.h"\n#include "Same.h"\n#include <QString>\n' >core/Good.cpp
printf '#include "core/Base.h"\n#include "model/Plate.h"\n' >model/Good.cpp
printf '#include "views/widgets/V.h"\n#include "calcdialogs/C.h"\n#include <QWidget>\n' >calcdialogs/widgets/Good.cpp
printf '#include "app/widgets/W.h"\n#include "tools/harness/H.h"\n#include <QWidget>\n' >tools/walk/Good.cpp
printf '#include "testsupport/T.h"\n#include "tests.h"\n' >tools/harness/Good.h
git add -A
python3 scripts/check-layers.py || { echo "FAIL: allowed includes refused"; exit 1; }

printf '#include "app/Foo.h"\n#include <QWidget>\n#include "core/widgets/X.h"\n' >core/Planted.cpp
printf '#include "data/rules/R.h"\n#include <QtWidgets/QLabel>\n' >data/Planted.cpp
printf '#include "settings/S.h"\n#include "views/widgets/V.h"\n' >calcdialogs/Planted.cpp
printf '#include "tests/support/T.h"\n#include "app/A.h"\n' >tools/walk/Planted.cpp
printf '#include "tests/app/widgets/F.h"\n' >tools/harness/Planted.h
git add -A
if out=$(python3 scripts/check-layers.py); then
    echo "FAIL: planted includes passed"
    exit 1
fi
expected='calcdialogs/Planted.cpp: includes "settings/S.h" from a higher layer
calcdialogs/Planted.cpp: includes "views/widgets/V.h", widgets, from a QtCore library or a lower layer
core/Planted.cpp: includes "app/Foo.h" from a higher layer
core/Planted.cpp: includes <QWidget>, a widget header, outside a widgets folder
core/Planted.cpp: includes "core/widgets/X.h", widgets, from a QtCore library or a lower layer
data/Planted.cpp: includes "data/rules/R.h" from a higher layer
data/Planted.cpp: includes <QtWidgets/QLabel>, a widget header, outside a widgets folder
tools/harness/Planted.h: includes "tests/app/widgets/F.h", a source of the tests, from a tool
tools/walk/Planted.cpp: includes "tests/support/T.h", a source of the tests, from a tool'
if [ "$out" != "$expected" ]; then
    printf 'FAIL: the check said\n%s\n' "$out"
    exit 1
fi
echo "check-layers: planted includes found, allowed ones passed"
