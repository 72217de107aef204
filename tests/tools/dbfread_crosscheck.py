"""Reads the generated installations with Debian's python3-dbfread, a reader independent of ours, and checks record
counts and sample values against what the generator writes.

usage: dbfread_crosscheck.py FIXTURES_DIR    (build/fixtures, one folder per variant)
Exit code 77 (a skipped test for CTest) when the module is missing.
"""

import os
import sys

try:
    import dbfread
except ImportError:
    print("SKIPPED: python3-dbfread is not installed (scripts/install-deps.sh installs it)")
    sys.exit(77)

VARIANTS = ["base", "legacy-schema", "map-without-scanmode", "no-lookup-tables", "chroma-width-1", "decimal-comma",
            "testdef-dbase3", "testdef-no-mode", "no-libraries", "unsafe-key"]
# Records of each measurement table: the time row, in plate mode the second row, the two absorbance references,
# then wells x chromatics x channels.
RECORDS = {1: 100, 2: 97, 3: 50, 4: 373, 5: 100, 6: 100, 7: 100, 9: 3074, 10: 97, 11: 100, 12: 28}
MISSING = -1000000000.0

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def table(path):
    return dbfread.DBF(path, encoding="cp1252", char_decode_errors="strict", lowernames=False)


def runs_of(variant):
    runs = [1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12]
    if variant == "base":
        runs.append(9)
    if variant == "legacy-schema":
        runs = [r for r in runs if r not in (5, 6)]
    if variant == "chroma-width-1":
        runs.remove(4)
    return sorted(runs)


def check_test_runs(variant, data):
    testrun = table(os.path.join(data, "TESTRUN.DBF"))
    records = {int(r["NR"]): r for r in testrun}
    where = variant + " TESTRUN"
    check(sorted(records) == runs_of(variant), f"{where}: runs {sorted(records)}")
    check(records[1]["COMMENT"] == "Probe 25 \u00b5l", f"{where}: comment of run 1 {records[1]['COMMENT']!r}")
    check(records[8]["DATE"] is None or records[8]["DATE"] == "", f"{where}: run 8 has a date")
    for number, record in records.items():
        check(bool(record["AMHV"]) == (number != 8), f"{where}: hash value of run {number}")
    check(records[12]["SCANMODE"] == 1 and records[12]["SCANDIA"] == 3.0, f"{where}: scan of run 12")
    check(records[3]["SCANMODE"] == 0, f"{where}: scan of run 3")
    comma = variant == "decimal-comma"
    check(records[2]["EXFILT"] == ("485,5;544,5;" if comma else "485;544;"), f"{where}: EXFILT {records[2]['EXFILT']}")
    widths = {f.name: f.length for f in testrun.fields}
    check(widths["NOCHROMA"] == (1 if variant == "chroma-width-1" else 2), f"{where}: width of NOCHROMA")
    if variant == "legacy-schema":
        check(not {"AUDIT", "SIGNATURES", "ST_MISC"} & set(widths), f"{where}: memo fields of the newer schema")
        return
    check(records[1]["AUDIT"].startswith("2024-03-05 14:02:33\tOperator1\tCreated"), f"{where}: audit of run 1")
    check(records[5]["SIGNATURES"].startswith("[Signature 1]\r\nName=Reviewer1\r\n"), f"{where}: signature of run 5")
    check(records[5]["ST_MISC"].startswith("<?xml"), f"{where}: settings of run 5")
    check(not records[1]["SIGNATURES"], f"{where}: run 1 is signed")
    if variant == "base":
        check(records[9]["NOWELLS"] == 1536, f"{where}: wells of run 9")


def check_measurements(variant, data):
    for number in runs_of(variant):
        path = os.path.join(data, f"{number}.DBF")
        if number == 8:
            check(not os.path.exists(path), f"{variant}: 8.DBF exists")
            continue
        rows = list(table(path))
        where = f"{variant} {number}.DBF"
        check(len(rows) == RECORDS[number], f"{where}: {len(rows)} records")
        if number == 1:
            standards = [(r["KONZ_MANT"], r["KONZ_CHAR"]) for r in rows if r["CONTENT"] == "S6"]
            check(standards == [(1.0, 2), (1.0, 2)], f"{where}: S6 {standards}")
            samples = [r["M1"] for r in rows if r["CONTENT"].startswith("X")]
            check(len(samples) == 80 and all(0.04 < v < 2.1 for v in samples), f"{where}: sample values")
        if number == 2:
            missing = [(r["WELLNUM"], r["CH"], c) for r in rows for c in range(1, 31) if r[f"M{c}"] == MISSING]
            check(missing == [("B03", "2", 17)], f"{where}: missing values {missing}")
            check([rows[0][f"M{c}"] for c in (1, 2, 30)] == [0.0, 30.0, 870.0], f"{where}: cycle times")
        if number == 9:
            wells = {r["WELLNUM"] for r in rows if r["WELLNUM"]}
            values = sum(1 for r in rows if r["WELLNUM"] for c in range(1, 111) if r[f"M{c}"] is not None)
            check(len(wells) == 1536 and "f48" in wells, f"{where}: {len(wells)} wells")
            check(values == 1536 * 2 * 110, f"{where}: {values} values")
        if number == 12:
            check(set(rows[0].keys()).isdisjoint({"M2"}), f"{where}: more than one value per well")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    for variant in VARIANTS:
        data = os.path.join(sys.argv[1], variant, "Users", "Operator1", "Data")
        try:
            check_test_runs(variant, data)
            check_measurements(variant, data)
        except Exception as e:  # an unreadable table is a failure of the cross-check, not a crash
            failures.append(f"{variant}: {type(e).__name__}: {e}")
    old = table(os.path.join(sys.argv[1], "testdef-dbase3", "Users", "Operator1", "TESTDEF.DBF"))
    check([f.name for f in old.fields] == ["TSTNAME", "CONF", "KINETICS"], "testdef-dbase3 TESTDEF fields")
    check(len(list(old)) == 5, "testdef-dbase3 TESTDEF records")
    for failure in failures:
        print("MISMATCH:", failure)
    print(f"dbfread {dbfread.__version__}: {len(VARIANTS)} variants read, {len(failures)} mismatches")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
