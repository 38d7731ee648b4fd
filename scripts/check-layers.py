#!/usr/bin/env python3
"""Fails when a source file includes one of a layer above its own, or Qt outside a Qt layer.

The layers and their order come from docs/layers.txt. Usage: check-layers.py [ROOT], where ROOT is
the repository (default: the one this script sits in)."""
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^Q[A-Za-z]*(/|$)")


def read_layers(order_file):
    """The include roots and the layers as (rank, name, paths, allows_qt), lowest first."""
    roots, layers = [], []
    for number, line in enumerate(order_file.read_text().splitlines(), 1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        if words[0] == "roots":
            roots = words[1:]
            continue
        paths = [w.rstrip("/") for w in words[1:] if w != "+qt"]
        if not paths:
            sys.exit(f"{order_file}:{number}: layer {words[0]} holds no folder")
        layers.append((len(layers), words[0], paths, "+qt" in words[1:]))
    return roots, layers


def layer_of(relative, layers):
    """The layer whose longest path holds relative (a posix path), or None."""
    best, best_length = None, -1
    for layer in layers:
        for path in layer[2]:
            if (relative == path or relative.startswith(path + "/")) and len(path) > best_length:
                best, best_length = layer, len(path)
    return best


def resolve(root, source, name, roots):
    """The file a quoted include names: beside the source first, then under each root."""
    for folder in [source.parent] + [root / r for r in roots]:
        candidate = folder / name
        if candidate.is_file():
            return candidate.resolve()
    return None


def check(root):
    root = root.resolve()
    roots, layers = read_layers(root / "docs" / "layers.txt")
    faults = []
    folders = {path.split("/")[0] for layer in layers for path in layer[2]}
    for top in sorted(folders):
        for source in sorted((root / top).rglob("*")):
            if source.suffix not in SOURCE_SUFFIXES or not source.is_file():
                continue
            relative = source.relative_to(root).as_posix()
            own = layer_of(relative, layers)
            if own is None:
                continue
            for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, name = match.groups()
                where = f"{relative}:{number}"
                if kind == "<":
                    if QT_HEADER.match(name) and not own[3]:
                        faults.append(f"{where}: layer {own[1]} includes the Qt header <{name}>")
                    continue
                target = resolve(root, source, name, roots)
                if target is None:
                    faults.append(f'{where}: "{name}" is not found beside the file or in a root')
                    continue
                target_layer = layer_of(target.relative_to(root).as_posix(), layers)
                if target_layer is None:
                    faults.append(f'{where}: "{name}" lies outside every layer')
                elif target_layer[0] > own[0]:
                    faults.append(f'{where}: layer {own[1]} includes "{name}" of layer '
                                  f"{target_layer[1]}, which stands above it")
    return faults


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check-layers: {len(faults)} include(s) against docs/layers.txt", file=sys.stderr)
        return 1
    print("check-layers: every include follows docs/layers.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
