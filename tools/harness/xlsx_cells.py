"""Reads a saved workbook with Debian's python3-openpyxl, a reader independent of ours, and prints it as JSON: the
sheet names in tab order and, per sheet, every cell with a value ("row,col" from 0: the value) and the cells with a
pattern fill ("row,col").

usage: xlsx_cells.py FILE.xlsx
Exit code 77 (a skipped test) when the module is missing.
"""

import json
import sys

try:
    import openpyxl
except ImportError:
    print("SKIPPED: python3-openpyxl is not installed (scripts/install-deps.sh installs it)")
    sys.exit(77)

book = openpyxl.load_workbook(sys.argv[1])
sheets = []
for ws in book.worksheets:
    cells = {}
    patterned = []
    for row in ws.iter_rows():
        for cell in row:
            where = f"{cell.row - 1},{cell.column - 1}"
            if cell.value is not None and cell.value != "":
                cells[where] = cell.value
            if cell.fill is not None and cell.fill.fill_type not in (None, "none", "solid"):
                patterned.append(where)
    sheets.append({"name": ws.title, "cells": cells, "patterned": patterned})
print(json.dumps({"sheets": sheets}))
