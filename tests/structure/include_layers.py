#!/usr/bin/env python3
"""Holds every #include "..." of the product to its layers: each room is a library built on the
rooms below it only, so a file may include only headers of its own library or of one below it.
A path that climbs (../) or is absolute fails, and so does a file that belongs to no library.

    include_layers.py ROOT
"""
import pathlib
import re
import sys

# The product's libraries, lowest first, then the programs on top of them all.
LAYERS = ["quillet_platform", "quillet_record", "quillet_lexer", "quillet_rewrite", "quillet_pipeline",
          "quillet_json", "quillet_gate", "quillet_lsp", "programs"]
ROOMS = ["platform", "converter", "lexer", "rewrite", "gate", "tools"]
# yesbox shares nothing with quillet: its files include only each other.
APART = ["msgbox"]

TARGET = re.compile(r"(add_library|add_executable|target_sources)\(\s*([\w-]+)([^)]*)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def libraries_of(root):
    """Each file of the rooms, by the library (or "programs") that builds it."""
    owner = {}
    for room in ROOMS + APART:
        cmake = root / room / "CMakeLists.txt"
        for kind, name, rest in TARGET.findall(cmake.read_text()):
            library = "programs" if kind == "add_executable" else name
            if kind == "target_sources" and name in ("quillet", "quillet-lcmap"):
                library = "programs"
            for word in rest.split():
                path = root / room / word
                if path.suffix in (".h", ".cpp") and path.is_file():
                    owner[path.resolve()] = library
    return owner


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    owner = libraries_of(root)
    wrong = []
    files = [p for room in ROOMS + APART for p in (root / room).rglob("*") if p.suffix in (".h", ".cpp")]
    by_name = {}
    for path in files:
        if path.parts[len(root.parts)] in ROOMS:
            by_name.setdefault(path.name, []).append(path)
    for path in sorted(files):
        name = path.relative_to(root)
        room = path.parts[len(root.parts)]
        if path.resolve() not in owner and room in ROOMS:
            wrong.append(f"{name} belongs to no library")
            continue
        for included in INCLUDE.findall(path.read_text()):
            if included.startswith("/") or ".." in pathlib.PurePosixPath(included).parts:
                wrong.append(f"{name}: #include \"{included}\" climbs out of the rooms")
                continue
            beside = path.parent / included
            if room in APART:
                if not beside.is_file() and not any(p.is_file() for p in (root / room).rglob(included)):
                    wrong.append(f"{name}: #include \"{included}\" is not yesbox's own")
                continue
            found = [beside] if beside.is_file() else by_name.get(pathlib.PurePosixPath(included).name, [])
            if len(found) != 1:
                wrong.append(f"{name}: #include \"{included}\" names {len(found)} headers of the rooms")
                continue
            mine, theirs = owner[path.resolve()], owner.get(found[0].resolve())
            if theirs is None:
                wrong.append(f"{name}: #include \"{included}\" is a header of no library")
            elif LAYERS.index(theirs) > LAYERS.index(mine):
                wrong.append(f"{name} ({mine}): #include \"{included}\" is of {theirs}, a room above")
    if wrong:
        print("include_layers:\n  " + "\n  ".join(wrong), file=sys.stderr)
        sys.exit(1)
    print(f"include_layers: the includes of {len(files)} files keep to their layers")


main()
