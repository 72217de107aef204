#!/usr/bin/env bash
# Formats the C++ files that the working tree changes against HEAD (or the files given).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <( { git diff --name-only HEAD; git ls-files --others --exclude-standard; } \
                          | grep -E '\.(cpp|h)$' | sort -u)
fi
[ ${#files[@]} -eq 0 ] && exit 0
clang-format -i "${files[@]}"
