#!/usr/bin/env python3
"""Lists the function bodies longer than a limit (default 100 lines) in the given folders, longest first.

Brace counting over the sources with comments, strings and preprocessor lines blanked; a brace after a closing
parenthesis outside any function opens a function. Usage: scripts/long-functions.py [--limit N] folder..."""
import os
import re
import sys


def blank(text):
    return re.sub(r"[^\n]", " ", text)


def strip(src):
    out = []
    i, n = 0, len(src)
    while i < n:
        if src.startswith("//", i):
            j = src.find("\n", i)
            i = n if j < 0 else j
            continue
        if src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(blank(src[i:j]))
            i = j
            continue
        raw = re.match(r'R"([^(]*)\(', src[i:i + 20])
        if raw:
            end = ")" + raw.group(1) + '"'
            j = src.find(end, i + raw.end())
            j = n if j < 0 else j + len(end)
            out.append(blank(src[i:j]))
            i = j
            continue
        c = src[i]
        if c in "\"'":
            j = i + 1
            while j < n and src[j] != c:
                j += 2 if src[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + c)
            i = j + 1
            continue
        if c == "#" and (i == 0 or src[i - 1] == "\n"):
            j = i
            while True:
                k = src.find("\n", j)
                if k < 0:
                    k = n
                    break
                if src[k - 1] != "\\":
                    break
                j = k + 1
            out.append(blank(src[i:k]))
            i = k
            continue
        out.append(c)
        i += 1
    return "".join(out)


def long_functions(path, limit):
    src = strip(open(path, encoding="utf-8", errors="replace").read())
    found = []
    stack = []  # (kind, position, head) per open brace
    head_start = 0
    for i, c in enumerate(src):
        if c == "{":
            head = " ".join(src[head_start:i].split())
            if any(kind == "function" for kind, _, _ in stack):
                kind = "block"
            elif (not head or re.search(r"\b(namespace|class|struct|union|enum)\b[^()]*$", head)
                  or re.search(r"=\s*$", head) or head.endswith('extern " "')):
                kind = "scope"
            elif ")" in head or "operator" in head:
                kind = "function"
            else:
                kind = "scope"
            stack.append((kind, i, head))
            head_start = i + 1
        elif c == "}":
            if stack:
                kind, start, head = stack.pop()
                if kind == "function":
                    first = src.count("\n", 0, start) + 1
                    length = src.count("\n", 0, i) + 1 - first + 1
                    if length > limit:
                        name = re.search(r"([~\w:<>]+)\s*\(", head)
                        found.append((length, path, first, name.group(1) if name else head[:60]))
            head_start = i + 1
        elif c == ";":
            head_start = i + 1
    return found


def main(argv):
    limit = 100
    if len(argv) > 1 and argv[0] == "--limit":
        limit = int(argv[1])
        argv = argv[2:]
    rows = []
    for root in argv:
        for folder, _, names in os.walk(root):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    rows += long_functions(os.path.join(folder, name), limit)
    for length, path, line, name in sorted(rows, reverse=True):
        print(f"{length:4d} {path}:{line} {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
