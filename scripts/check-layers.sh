#!/usr/bin/env bash
# Fails when a source file includes a folder above its own layer:
#   platform <- core <- model <- data <- engine <- GUI folders <- app
# core/widgets only from the GUI folders' widgets and app/main.cpp, but for its registry of window factories
# (core/widgets/GuiRegistry.h, free of widget headers), which the QtCore parts of the GUI folders see too; the
# engine and the layers below never see it. curvefit sees only the curve-fit contract and the number writer; the
# dBASE engine sees only the platform;
# readerlibs sees only its own headers; core and data see the libraries' C interface (core for the access code).
# The GUI folders include each other only downward: output <- views <- charts <- calcdialogs, settings <- app
# (calcdialogs and settings never include each other). Each is two libraries: its QtCore part, which includes no
# widgets/ folder and no QtWidgets or QtPrintSupport header, and <folder>/widgets.
# data/ has wings above it: data/rules and data/zip see data/ (never each other), data/testruns sees all three;
# data/ itself sees none of them.
# tools/ never includes tests/: what the tools share with the tests (starting the program, its fakes) lives in
# tools/harness.
# The rules are in check-layers.py, which reads every include line of the tracked sources in one pass.
set -euo pipefail
exec python3 "$(dirname "$0")/check-layers.py"
