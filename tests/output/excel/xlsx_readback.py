"""Reads workbooks the Excel export saved with Debian's python3-openpyxl, a reader independent of ours, and compares
them with the model they were saved from: sheet names and order, every cell's value and type, its bold flag, font,
alignment, wrapping, edges and pattern, the column widths, and no cell beyond the model's.

usage: xlsx_readback.py MODEL.json    (the workbooks lie beside the model file)
The model file: {"workbooks": [{"file", "sheets": [names], "cells": [{"s", "r", "c", "t": "n"|"s"|"", "v", "b", "f",
"a", "w", "L", "T", "R", "B", "p", "why"}], "widths": [{"s", "c", "chars"}]}]}; absent keys mean the defaults.
Exit code 77 (a skipped test) when the module is missing.
"""

import json
import math
import os
import re
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

try:
    import openpyxl
    from openpyxl.utils import get_column_letter
except ImportError:
    print("SKIPPED: python3-openpyxl is not installed (scripts/install-deps.sh installs it)")
    sys.exit(77)

DEFAULT_FONT = "Calibri"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def stored_width(chars):
    """The width the file stores for a column of that many characters of the default font (7 pixels a digit and
    5 of padding), in 1/256 of a character."""
    if chars < 1:
        return int((chars * 12 + 0.5)) / 12.0
    return int((int(chars * 7 + 0.5) + 5) / 7.0 * 256.0) / 256.0


def excel_text(text):
    """A stored text as the spreadsheet shows it: "_xHHHH_" stands for the character HHHH."""
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def openpyxl_view(text):
    """What openpyxl gives for a text stored as the format asks: control characters and texts like "_xHHHH_"
    escaped, of which openpyxl undoes only the escaped underscore."""
    stored = re.sub(r"_(x[0-9A-Fa-f]{4}_)", r"_x005F_\1", text)
    stored = re.sub(r"[\x00-\x08\x0b\x0c\x0e-\x1f]", lambda m: "_x{:04X}_".format(ord(m.group(0))), stored)
    return stored.replace("x005F_", "")


def shared_texts(path):
    """The shared texts of the file as the spreadsheet shows them, read without openpyxl."""
    with zipfile.ZipFile(path) as archive:
        if "xl/sharedStrings.xml" not in archive.namelist():
            return set()
        root = ElementTree.fromstring(archive.read("xl/sharedStrings.xml"))
    ns = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    return {excel_text("".join(t.text or "" for t in si.iter(ns + "t"))) for si in root.iter(ns + "si")}


def same_number(a, b):
    return math.isclose(a, b, rel_tol=1e-15, abs_tol=1e-300)


def check_cell(ws, where, cell, expected, texts):
    why = expected.get("why", "")
    label = f"{where}{' (' + why + ')' if why else ''}"
    kind = expected.get("t", "")
    value = cell.value
    if kind == "n":
        check(cell.data_type == "n" and isinstance(value, (int, float)) and same_number(float(value), expected["v"]),
              f"{label}: number {expected['v']!r} read as {value!r} ({cell.data_type})")
    elif kind == "s":
        check(cell.data_type == "s" and value == openpyxl_view(expected["v"]),
              f"{label}: text {expected['v']!r} read as {value!r} ({cell.data_type})")
        check(expected["v"] in texts, f"{label}: text {expected['v']!r} not among the file's shared texts")
    else:
        check(value is None, f"{label}: empty cell holds {value!r}")
    check(bool(cell.font.b) == expected.get("b", False), f"{label}: bold {cell.font.b}")
    check((cell.font.name or DEFAULT_FONT) == (expected.get("f") or DEFAULT_FONT), f"{label}: font {cell.font.name}")
    check((cell.alignment.horizontal or "") == expected.get("a", ""), f"{label}: alignment {cell.alignment.horizontal}")
    check(bool(cell.alignment.wrap_text) == expected.get("w", False), f"{label}: wrapping {cell.alignment.wrap_text}")
    for key, side in (("L", cell.border.left), ("T", cell.border.top), ("R", cell.border.right),
                      ("B", cell.border.bottom)):
        check((side.style or "") == expected.get(key, ""), f"{label}: edge {key} {side.style}")
    check((cell.fill.patternType or "") == expected.get("p", ""), f"{label}: pattern {cell.fill.patternType}")


def check_workbook(folder, model):
    name = model["file"]
    wb = openpyxl.load_workbook(os.path.join(folder, name))
    texts = shared_texts(os.path.join(folder, name))
    check(wb.sheetnames == model["sheets"], f"{name}: sheets {wb.sheetnames} instead of {model['sheets']}")
    if wb.sheetnames != model["sheets"]:
        return
    held = set()
    for expected in model["cells"]:
        ws = wb.worksheets[expected["s"]]
        where = f"{name}!{ws.title}!{get_column_letter(expected['c'] + 1)}{expected['r'] + 1}"
        held.add((expected["s"], expected["r"], expected["c"]))
        check_cell(ws, where, ws.cell(row=expected["r"] + 1, column=expected["c"] + 1), expected, texts)
    for index, ws in enumerate(wb.worksheets):
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is not None and (index, cell.row - 1, cell.column - 1) not in held:
                    failures.append(f"{name}!{ws.title}!{cell.coordinate}: {cell.value!r} is not in the model")
    for width in model.get("widths", []):
        ws = wb.worksheets[width["s"]]
        letter = get_column_letter(width["c"] + 1)
        read = ws.column_dimensions[letter].width
        expected = stored_width(width["chars"])
        check(read is not None and abs(read - expected) < 1e-6,
              f"{name}!{ws.title}!{letter}: width {read} instead of {expected} ({width['chars']} characters)")
    checked = sum(1 for _ in model["cells"])
    print(f"{name}: {len(wb.sheetnames)} sheets, {checked} cells read back")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        model = json.load(f)
    folder = os.path.dirname(os.path.abspath(sys.argv[1]))
    for book in model["workbooks"]:
        try:
            check_workbook(folder, book)
        except Exception as error:  # a file openpyxl cannot read is a failure of its own
            failures.append(f"{book['file']}: {type(error).__name__}: {error}")
    for failure in failures[:50]:
        print("FAIL", failure)
    if len(failures) > 50:
        print(f"... and {len(failures) - 50} more")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
