#!/usr/bin/env python3
"""Nothing crosses the boundary of platform/windows_api.h but what it declares.

- The core (launcher/, messages/, trace/), the portable helpers beside the
  boundary and the core's unit tests include no header of a platform
  layer, never test _WIN32 (the boundary header alone does) and read no
  build definition: what differs between the builds is asked through the
  boundary.
- A layer (a folder under platform/, the Windows one aside) serves one
  build, so it never tests _WIN32, and of the core it includes only the
  entry it calls.
- The Linux layer is a stack of folders, LINUX_FLOORS from top to ground:
  a folder includes only folders below it, and every folder of the layer
  has its place in the list.

Usage: boundary_test.py SOURCE_DIR
"""
import pathlib
import re
import sys

LAYER_INCLUDE = re.compile(r'#\s*include\s+"platform/[^"/]+/')
CORE_INCLUDE = re.compile(r'#\s*include\s+"(launcher|messages|trace)/([^"]+)"')
WIN32_TEST = re.compile(r"\b_WIN32\b")
BUILD_DEFINITION = re.compile(r"\bTOVIK_[A-Z_]+\b")
SOURCES = ("*.cpp", "*.h")

# The Linux layer's folders, from top to ground.
LINUX_FLOORS = ("entry", "shell", "opener", "process", "files", "console", "text", "runtime")
LINUX_INCLUDE = re.compile(r'#\s*include\s+"platform/linux/([^"/]+)/')


def sources(folder):
    return sorted(path for pattern in SOURCES for path in folder.rglob(pattern))


def core_faults(root):
    core = [path for name in ("launcher", "messages", "trace") for path in sources(root / name)]
    core += sorted(path for pattern in SOURCES for path in (root / "platform").glob(pattern))
    for path in core + sources(root / "tests/unit/core"):
        text = path.read_text(encoding="utf-8")
        if LAYER_INCLUDE.search(text):
            yield path, "includes a header of a platform layer"
        if WIN32_TEST.search(text) and path != root / "platform/windows_api.h":
            yield path, "tests _WIN32"
        # The tests read the locations of what they run.
        if path in core and BUILD_DEFINITION.search(text):
            yield path, "reads a build definition"


def layer_faults(root):
    for folder in sorted(p for p in (root / "platform").iterdir() if p.is_dir()):
        if folder.name == "windows":
            continue
        for path in sources(folder):
            text = path.read_text(encoding="utf-8")
            if WIN32_TEST.search(text):
                yield path, "tests _WIN32"
            for match in CORE_INCLUDE.finditer(text):
                header = match.group(1) + "/" + match.group(2)
                if header != "launcher/entry.h":
                    yield path, "includes " + header


def floor_faults(root):
    layer = root / "platform/linux"
    for name in LINUX_FLOORS:
        if not (layer / name).is_dir():
            yield layer / name, "is in the stack of the Linux layer but not in the tree"
    for folder in sorted(p for p in layer.iterdir() if p.is_dir()):
        if folder.name not in LINUX_FLOORS:
            yield folder, "has no place in the stack of the Linux layer"
            continue
        floor = LINUX_FLOORS.index(folder.name)
        for path in sources(folder):
            for match in LINUX_INCLUDE.finditer(path.read_text(encoding="utf-8")):
                below = match.group(1)
                if below != folder.name and (
                    below not in LINUX_FLOORS or LINUX_FLOORS.index(below) < floor
                ):
                    yield path, "includes platform/linux/" + below + "/, which is not below it"


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    faults = list(core_faults(root)) + list(layer_faults(root)) + list(floor_faults(root))
    for path, fault in faults:
        print(f"{path.relative_to(root)}: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
