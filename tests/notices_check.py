#!/usr/bin/env python3
"""Checks that docs/notices names every library linked into a binary.

Usage: notices_check.py NOTICES BINARY MAP [SHARED_OBJECT...]

MAP is the linker's map of BINARY; the shared objects are those it needs
at run time. Each file the link took code from (an archive that gave a
member other than an import stub, an object file loaded whole, a shared
object) must be named in the Archives of a Library paragraph that lists
BINARY. The project's own objects and archives, in the build tree, are
left out.
"""
import pathlib
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "cmake"))
import notices  # noqa: E402

# A member that only imports a system library's function: its stubs, head
# and tail, as the import library tools name them.
IMPORT_STUB = re.compile(r"(s\d+|h|t)\.o$")
MEMBER = re.compile(r"(?:^|\s)(/\S+\.a)\(([^)\s]+)\)")
# An object file given whole: a start-up file or the compiler's own.
OBJECT = re.compile(r"(?:^|\s)(/\S+\.o)(?:$|\s)")


def linked_files(map_text):
    """The system's files that the link took code from, by file name."""
    files = set()
    for line in map_text.splitlines():
        for archive, member in MEMBER.findall(line):
            if not IMPORT_STUB.search(member):
                files.add(pathlib.Path(archive).name)
        for path in OBJECT.findall(line):
            files.add(pathlib.Path(path).name)
    return files


def named_files(source, binary):
    named = set()
    for paragraph in notices.paragraphs(source):
        fields = dict(paragraph)
        if "Library" in fields and binary in fields["Binaries"][0].split():
            named.update(" ".join(fields.get("Archives", [])).split())
    return named


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    source, binary, map_file = sys.argv[1:4]
    linked = linked_files(pathlib.Path(map_file).read_text()) | set(sys.argv[4:])
    missing = sorted(linked - named_files(pathlib.Path(source).read_text(), binary))
    if missing:
        sys.exit(f"docs/notices names no library for these files of {binary}: {' '.join(missing)}")
    print(f"docs/notices names the library of every file linked into {binary}")


if __name__ == "__main__":
    main()
