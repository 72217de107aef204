#!/usr/bin/env bash
# Fails when a source file includes a folder above its own layer:
#   platform <- core <- model <- data <- engine <- GUI folders <- app
# core/widgets only from the GUI folders and app; curvefit sees only the curve-fit contract and the number
# writer; the dBASE engine sees only the platform;
# readerlibs sees only its own headers; core and data see the libraries' C interface (core for the access code).
# The GUI folders include each other only downward: output <- views <- charts <- calcdialogs, settings <- app
# (calcdialogs and settings never include each other). Each is two libraries: its QtCore part, which includes no
# widgets/ folder and no QtWidgets or QtPrintSupport header, and <folder>/widgets.
# data/ has wings above it: data/rules and data/zip see data/ (never each other), data/testruns sees all three;
# data/ itself sees none of them.
set -euo pipefail
cd "$(dirname "$0")/.."

# The GUI folders each GUI folder may include, itself included.
declare -A gui_below=(
    [output]="output"
    [views]="output views"
    [charts]="output views charts"
    [calcdialogs]="output views charts calcdialogs"
    [settings]="output views charts settings"
    [app]="output views charts calcdialogs settings app"
)
base="platform core model data engine"

# Sets allowed to the folders (or files) that file may include, "*" for anything.
allowed_for() {
    case "$1" in
        platform/*) allowed="platform" ;;
        core/widgets/*) allowed="platform core core/widgets" ;;
        core/*) allowed="platform core readerlibs/kivo_readerlib.h" ;;
        model/*) allowed="platform core model" ;;
        curvefit/*) allowed="curvefit model/CurveFitInterface.h core/FloatText.h" ;;
        readerlibs/*) allowed="readerlibs" ;;
        data/dbase/*) allowed="platform data/dbase" ;;
        data/rules/*) allowed="platform core model data data/rules readerlibs/kivo_readerlib.h" ;;
        data/zip/*) allowed="platform core model data data/zip readerlibs/kivo_readerlib.h" ;;
        data/testruns/*) allowed="platform core model data data/rules data/zip data/testruns readerlibs/kivo_readerlib.h" ;;
        data/*) allowed="platform core model data readerlibs/kivo_readerlib.h" ;;
        engine/*) allowed="$base" ;;
        output/* | views/* | charts/* | calcdialogs/* | settings/* | app/*)
            local folder=${1%%/*} f
            allowed="$base ${gui_below[$folder]}"
            case "$1" in
                */widgets/* | app/main.cpp)
                    allowed+=" core/widgets"
                    for f in ${gui_below[$folder]}; do allowed+=" $f/widgets"; done
                    ;;
            esac
            ;;
        *) allowed="*" ;;
    esac
}

# Files that must not see QtWidgets or QtPrintSupport: everything but widget folders, the program's entry, the
# tests, the tools and the benchmarks.
qtcore_only() {
    case "$1" in
        */widgets/* | app/main.cpp | tests/* | tools/* | bench/*) return 1 ;;
        *) return 0 ;;
    esac
}

qt_headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
widget_classes=""
for module in QtWidgets QtPrintSupport; do
    [ -d "$qt_headers/$module" ] || continue
    widget_classes+=" $module $(ls "$qt_headers/$module" | grep -E '^Q[A-Za-z0-9]+$' | tr '\n' ' ')"
done
is_widget_header() {
    local name=${1#QtWidgets/}
    name=${name#QtPrintSupport/}
    [[ " $widget_classes " == *" $name "* ]]
}

status=0
while IFS= read -r file; do
    allowed_for "$file"
    if [ "$allowed" != "*" ]; then
        while IFS= read -r line; do
            inc=${line#*\"}
            inc=${inc%%\"*}
            case "$inc" in */*) ;; *) continue ;; esac # same-folder includes
            ok=0
            for a in $allowed; do
                case "$inc" in
                    "$a" | "$a"/*)
                        # A folder does not admit its widgets/ subfolder unless that is listed itself.
                        if [[ "$inc" == "$a"/widgets/* ]] && [[ " $allowed " != *" $a/widgets "* ]]; then continue; fi
                        # Within data/, "data" admits no wing.
                        if [ "$a" = data ] && [[ "$file" == data/* && "$inc" =~ ^data/(rules|zip|testruns)/ ]]; then
                            continue
                        fi
                        ok=1
                        break
                        ;;
                esac
            done
            if [ $ok -eq 0 ]; then
                case "$inc" in
                    */widgets/*) echo "$file: includes \"$inc\", widgets, from a QtCore library or a lower layer" ;;
                    *) echo "$file: includes \"$inc\" from a higher layer" ;;
                esac
                status=1
            fi
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
    fi
    if qtcore_only "$file"; then
        while IFS= read -r line; do
            inc=${line#*<}
            inc=${inc%%>*}
            if is_widget_header "$inc"; then
                echo "$file: includes <$inc>, a widget header, outside a widgets folder"
                status=1
            fi
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file" || true)
    fi
done < <(git ls-files '*.cpp' '*.h' '*.c')
exit $status
