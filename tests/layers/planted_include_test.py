#!/usr/bin/env python3
"""The layer check passes on a copy of the sources and fails once one bad include is planted.

Each case copies the checked folders and docs/layers.txt into a scratch folder, adds one line to
one file and expects check-layers.py to fail naming that file; the untouched copy must pass."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "scripts" / "check-layers.py"
FOLDERS = ["engine", "worksheet", "tools", "app"]

# (file to plant in, line planted): an upward include between engine stages, the engine reaching
# the worksheet, the worksheet and the engine reaching Qt, the batch command reaching the program,
# the program's painting reaching its main window.
CASES = [
    ("engine/src/functions/functions.cpp", '#include "machine_code/machine_code.h"'),
    ("engine/src/arithmetic/fault_policy.h", '#include "quenmar/parser.h"'),
    ("engine/include/quenmar/exceptions.h", '#include "quenmar/worksheet/compute.h"'),
    ("engine/src/parser/parser.cpp", "#include <QString>"),
    ("worksheet/src/compute.cpp", "#include <QtCore/QString>"),
    ("tools/quenmar-compute/src/main.cpp", '#include "window/main_window.h"'),
    ("app/painting/painting.cpp", '#include "window/main_window.h"'),
]


def copy_tree(target):
    for folder in FOLDERS:
        shutil.copytree(ROOT / folder, target / folder,
                        ignore=shutil.ignore_patterns("build*", "*.o"))
    (target / "docs").mkdir()
    shutil.copy(ROOT / "docs" / "layers.txt", target / "docs" / "layers.txt")


def run_check(tree):
    return subprocess.run([sys.executable, str(CHECK), str(tree)], capture_output=True, text=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        clean = pathlib.Path(scratch) / "clean"
        copy_tree(clean)
        result = run_check(clean)
        if result.returncode != 0:
            failures.append(f"the untouched copy fails:\n{result.stderr}")
        for number, (path, line) in enumerate(CASES):
            tree = pathlib.Path(scratch) / f"case{number}"
            shutil.copytree(clean, tree)
            source = tree / path
            source.write_text(line + "\n" + source.read_text())
            result = run_check(tree)
            if result.returncode == 0 or f"{path}:1:" not in result.stderr:
                failures.append(f"{line} planted in {path} passed unnoticed:\n"
                                f"{result.stdout}{result.stderr}")
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"planted includes: {len(CASES) - len(failures)} of {len(CASES)} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
