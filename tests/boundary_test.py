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


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    faults = list(core_faults(root)) + list(layer_faults(root))
    for path, fault in faults:
        print(f"{path.relative_to(root)}: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
