#!/usr/bin/env bash
# Fails when a source file includes a folder above its own layer:
#   platform <- core <- model <- data <- engine <- GUI folders <- app
# core/widgets only from the GUI folders and app; curvefit sees only the curve-fit contract and the number
# writer; the dBASE engine sees only the platform;
# readerlibs sees only its own headers; core and data see the libraries' C interface (core for the access code).
# data/ has wings above it: data/rules and data/zip see data/ (never each other), data/testruns sees all three;
# data/ itself sees none of them.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed_for() {
    case "$1" in
        platform/*) echo "platform" ;;
        core/widgets/*) echo "platform core core/widgets" ;;
        core/*) echo "platform core readerlibs/kivo_readerlib.h" ;;
        model/*) echo "platform core model" ;;
        curvefit/*) echo "curvefit model/CurveFitInterface.h core/FloatText.h" ;;
        readerlibs/*) echo "readerlibs" ;;
        data/dbase/*) echo "platform data/dbase" ;;
        data/rules/*) echo "platform core model data data/rules readerlibs/kivo_readerlib.h" ;;
        data/zip/*) echo "platform core model data data/zip readerlibs/kivo_readerlib.h" ;;
        data/testruns/*) echo "platform core model data data/rules data/zip data/testruns readerlibs/kivo_readerlib.h" ;;
        data/*) echo "platform core model data readerlibs/kivo_readerlib.h" ;;
        engine/*) echo "platform core model data engine" ;;
        views/* | calcdialogs/* | charts/* | settings/* | output/*)
            echo "platform core core/widgets model data engine views calcdialogs charts settings output" ;;
        *) echo "*" ;;
    esac
}

status=0
while IFS= read -r file; do
    allowed=$(allowed_for "$file")
    [ "$allowed" = "*" ] && continue
    while IFS= read -r line; do
        inc=${line#*\"}
        inc=${inc%%\"*}
        case "$inc" in */*) ;; *) continue ;; esac # same-folder includes
        ok=0
        for a in $allowed; do
            case "$inc" in
                "$a" | "$a"/*)
                    # "core" must not admit core/widgets unless it is listed itself; within data/, "data" admits no wing.
                    if [ "$a" = core ] && [[ "$inc" == core/widgets/* ]]; then continue; fi
                    if [ "$a" = data ] && [[ "$file" == data/* && "$inc" =~ ^data/(rules|zip|testruns)/ ]]; then continue; fi
                    ok=1
                    break
                    ;;
            esac
        done
        if [ $ok -eq 0 ]; then
            echo "$file: includes \"$inc\" from a higher layer"
            status=1
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(git ls-files '*.cpp' '*.h' '*.c')
exit $status
