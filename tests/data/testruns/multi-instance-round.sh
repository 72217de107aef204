#!/usr/bin/env bash
# A round of several program instances on one installation: four drivers copy, import, comment and save settings
# in a loop, each change in a process of its own through the real test-run manager and business layer, while two
# more loops start instances (the business layer's start, which recovers what it finds cut short) again and again.
# With KILL_PERCENT > 0 that share of the changes is killed at a random file call as well. At the end one more
# start recovers, and then every run that verified before must verify, every new run must verify and have its
# table, and nothing may be left behind. Prints the counts of each loop and the verdict; exit 1 when it fails.
#
#   tests/data/testruns/multi-instance-round.sh BUILD [SECONDS=60] [KILL_PERCENT=0]
#
# BUILD is a build folder with tests/data_tests and the generated fixtures (its build writes them).
set -uo pipefail
build=$(realpath "$1")
secs=${2:-60}
killpct=${3:-0}
tests=$build/tests
[ -x "$tests/data_tests" ] && [ -d "$build/fixtures/base" ] || { echo "usage: $0 BUILD [SECONDS] [KILL_PERCENT]"; exit 2; }
work=$(mktemp -d)
# KEEP=1 in the environment keeps the installation and the logs (the folder is named at the end).
trap 'jobs -p | xargs -r kill 2>/dev/null; [ -n "${KEEP:-}" ] && echo "kept: $work" || rm -rf "$work"' EXIT
cp -a "$build/fixtures/base" "$work/root"
mkdir -p "$work/root/Settings"
printf '<settings of="3" kept="1"/>' >"$work/root/Settings/3"

# One operation in a process of its own, its output in $log; its exit status: 0 done, 1 refused or failed, 137
# killed.
log=$work/log.main
child() {
    KIVO_RECOVERY_ROOT=$work/root KIVO_RECOVERY_OPERATION=$1 KIVO_RECOVERY_KILL_AT=${2:-0} \
        KIVO_RECOVERY_FILE=$work/four.RUN QT_QPA_PLATFORM=offscreen \
        "$tests/data_tests" --gtest_filter=ChangeRecoveryChild.Operation >"$log" 2>&1
}

last() { cat "$log"; }

child export || { echo "the exchange file of runs 1 to 4 was not written"; exit 1; }
child verify
last >"$work/before"

loop() {
    local op=$1 kills=$2 done=0 refused=0 killed=0 n=0 log=$work/log.$1.$3
    local end=$((SECONDS + secs))
    while ((SECONDS < end)); do
        local at=0
        ((kills && RANDOM % 100 < killpct)) && at=$((RANDOM % 80 + 1))
        child "$op" "$at" 2>/dev/null
        case $? in
        0) done=$((done + 1)) ;;
        137) killed=$((killed + 1)) ;;
        *)
            refused=$((refused + 1))
            { echo "$op:"; grep -A3 "Expected: true" "$log" | tail -n +2; } >>"$work/refusals"
            ;;
        esac
        n=$((n + 1))
    done
    printf '%-10s %5d runs: %5d done, %4d refused or failed, %4d killed\n' "$op" "$n" "$done" "$refused" "$killed" \
        >>"$work/summary"
}

for op in copy import comment settings; do loop "$op" 1 1 & done
for i in 1 2; do loop start 0 "$i" & done
wait

child start
child verify
last >"$work/after"
cat "$work/summary"
[ -f "$work/refusals" ] && { echo "why changes were refused or failed:"; cat "$work/refusals"; }
# Runs of the installation before keep their check; new ones verify and have their tables; nothing is left.
verdict=$(awk '
    FNR == NR && /^run / { before[$2] = $4; next }
    /^run / { runs++; if ($2 in before) { if ($4 != before[$2]) bad = bad " run " $2 " check " $4 " (was " before[$2] ")" }
              else { added++; if ($4 != 0 || $6 != 1) bad = bad " run " $2 " check " $4 " table " $6 } }
    /^left / { if ($2 != "") bad = bad " left behind: " $2 }
    END { printf "%d runs (%d added)%s\n", runs, added, bad == "" ? ": every run verifies, nothing left behind" : ": FAILED" bad }
' "$work/before" "$work/after")
echo "$verdict"
[[ $verdict != *FAILED* ]]
