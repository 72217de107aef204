#!/usr/bin/env python3
"""Fails when a source file includes a folder above its own layer (see check-layers.sh for the rules).

One pass: `git grep` lists every include line of the tracked sources, the rules below judge them."""
import os
import re
import subprocess
import sys

GUI_BELOW = {
    "output": ["output"],
    "views": ["output", "views"],
    "charts": ["output", "views", "charts"],
    "calcdialogs": ["output", "views", "charts", "calcdialogs"],
    "settings": ["output", "views", "charts", "settings"],
    "app": ["output", "views", "charts", "calcdialogs", "settings", "app"],
}
BASE = ["platform", "core", "model", "data", "engine"]
LIB_H = "readerlibs/kivo_readerlib.h"
# The window factories' registry: the one header of core/widgets the QtCore parts of the GUI folders see.
GUI_REGISTRY = "core/widgets/GuiRegistry.h"

# (prefix, folders it never includes): the tools, their harness among them, build without the test programs'
# sources. Checked before RULES.
NEVER = [
    ("tools/", ["tests"]),
]

# (prefix, folders or files it may include), first match wins; files under no prefix may include anything.
RULES = [
    ("platform/", ["platform"]),
    ("core/widgets/", ["platform", "core", "core/widgets"]),
    ("core/", ["platform", "core", LIB_H]),
    ("model/", ["platform", "core", "model"]),
    ("curvefit/", ["curvefit", "model/CurveFitInterface.h", "core/FloatText.h"]),
    ("readerlibs/", ["readerlibs"]),
    ("data/dbase/", ["platform", "data/dbase"]),
    ("data/rules/", ["platform", "core", "model", "data", "data/rules", LIB_H]),
    ("data/zip/", ["platform", "core", "model", "data", "data/zip", LIB_H]),
    ("data/testruns/", ["platform", "core", "model", "data", "data/rules", "data/zip", "data/testruns", LIB_H]),
    ("data/", ["platform", "core", "model", "data", LIB_H]),
    ("engine/", BASE),
]


def allowed_for(path):
    for prefix, allowed in RULES:
        if path.startswith(prefix):
            return allowed
    folder = path.split("/", 1)[0]
    if folder in GUI_BELOW:
        allowed = BASE + GUI_BELOW[folder] + [GUI_REGISTRY]
        if "/widgets/" in path or path == "app/main.cpp":
            allowed = allowed + ["core/widgets"] + [f + "/widgets" for f in GUI_BELOW[folder]]
        return allowed
    return None  # anything


def forbidden_folder(path, inc):
    """The folder of NEVER that path may not include and inc lies in; None when there is none."""
    for prefix, folders in NEVER:
        if path.startswith(prefix):
            for folder in folders:
                if inc.startswith(folder + "/"):
                    return folder
    return None


def include_ok(path, inc, allowed):
    for a in allowed:
        if inc != a and not inc.startswith(a + "/"):
            continue
        # A folder does not admit its widgets/ subfolder unless that is listed itself.
        if inc.startswith(a + "/widgets/") and a + "/widgets" not in allowed:
            continue
        # Within data/, "data" admits no wing.
        if a == "data" and path.startswith("data/") and re.match(r"data/(rules|zip|testruns)/", inc):
            continue
        return True
    return False


def qtcore_only(path):
    """Files that must not see QtWidgets or QtPrintSupport: all but widget folders, the entry, tests, tools, benches."""
    if path == GUI_REGISTRY:
        return True
    return not ("/widgets/" in path or path == "app/main.cpp" or path.startswith(("tests/", "tools/", "bench/")))


def widget_headers():
    try:
        root = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_HEADERS"], capture_output=True, text=True,
                              check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        root = "/usr/include/x86_64-linux-gnu/qt6"
    names = set()
    for module in ("QtWidgets", "QtPrintSupport"):
        folder = os.path.join(root, module)
        if os.path.isdir(folder):
            names.add(module)
            names.update(n for n in os.listdir(folder) if re.fullmatch(r"Q[A-Za-z0-9]+", n))
    return names


def main():
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    grep = subprocess.run(["git", "grep", "-h", "-I", "--no-color", "-n", "--full-name", "-H", "-E",
                           r"^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]", "--", "*.cpp", "*.h", "*.c"],
                          capture_output=True, text=True)
    if grep.returncode not in (0, 1):
        sys.stderr.write(grep.stderr)
        return 2
    widgets = widget_headers()
    failures = []
    for line in grep.stdout.splitlines():
        path, _, text = line.split(":", 2)
        quoted = re.search(r'#\s*include\s*"([^"]*)"', text)
        if quoted:
            inc = quoted.group(1)
            if forbidden_folder(path, inc):
                failures.append(f'{path}: includes "{inc}", a source of the tests, from a tool')
                continue
            allowed = allowed_for(path)
            if allowed is None or "/" not in inc or include_ok(path, inc, allowed):
                continue
            if "/widgets/" in inc:
                failures.append(f'{path}: includes "{inc}", widgets, from a QtCore library or a lower layer')
            else:
                failures.append(f'{path}: includes "{inc}" from a higher layer')
            continue
        angled = re.search(r"#\s*include\s*<(Q[^>]*)>", text)
        if angled and qtcore_only(path):
            inc = angled.group(1)
            name = inc.removeprefix("QtWidgets/").removeprefix("QtPrintSupport/")
            if name in widgets:
                failures.append(f"{path}: includes <{inc}>, a widget header, outside a widgets folder")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
