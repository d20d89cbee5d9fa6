#!/usr/bin/env python3
"""Fails when a folder of src/ includes a folder above it.

The folders, bottom first. A file may include headers of its own folder and of folders listed
before it; nothing else of src/. The public header (pollux.h) is open to all.
"""
import pathlib
import re
import sys

ORDER = ["support", "platform", "core", "mask", "history", "composite", "imaging", "brush",
         "exchange", "input", "script", "catalogue", "engine"]
RANK = {name: rank for rank, name in enumerate(ORDER)}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)


def main(root: pathlib.Path) -> int:
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(root).parts[0]
        if folder not in RANK:
            faults.append(f"{path}: folder '{folder}' has no place in the order (add it to ORDER)")
            continue
        text = path.read_text(errors="replace")
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            if target not in RANK:
                continue
            if RANK[target] > RANK[folder]:
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"{path}:{line}: {folder} includes {match.group(0).split()[-1]}, which is above it")
    for fault in faults:
        print(fault)
    if faults:
        print("order, bottom first: " + " < ".join(ORDER))
        return 1
    print(f"folders include only downward ({' < '.join(ORDER)})")
    return 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")))
