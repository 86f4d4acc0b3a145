#!/usr/bin/env python3
"""Every file or folder that a document names exists, by its path from the
repository root or, for a folder's own README.md, from that folder.

- What is named: each word of a `code span` or of a fenced block that looks
  like a path, a word with a '/' in it or ending in a source file's suffix;
  `*` in it is a wildcard that must match something.
- Not named in the tree: words under build/ (what a build makes), absolute
  or parent paths (the system's, the package's), options and URLs.

Usage: named_paths_test.py SOURCE_DIR DOCUMENT...
"""
import pathlib
import re
import sys

CODE_SPAN = re.compile(r"`([^`]+)`")
FENCE = re.compile(r"^```.*?^```", re.MULTILINE | re.DOTALL)
PATH_WORD = re.compile(r"[\w.*-]+(?:/[\w.*-]*)*")
SUFFIXES = (".cpp", ".h", ".py", ".sh", ".cmake", ".json", ".md", ".txt", ".ld", ".in", ".1",
            ".bash", ".manifest")
ELSEWHERE = ("build/", "/", "../", "-", "http")


def named_paths(text):
    pieces = CODE_SPAN.findall(FENCE.sub("", text)) + FENCE.findall(text)
    for piece in pieces:
        for word in piece.split():
            word = word.strip(",;:()")
            if word.startswith(ELSEWHERE) or not PATH_WORD.fullmatch(word):
                continue
            if "/" in word or word.endswith(SUFFIXES):
                yield word


def exists(base, path):
    if "*" in path:
        return any(base.glob(path))
    return (base / path).exists()


def main():
    root = pathlib.Path(sys.argv[1])
    missing = []
    for document in sys.argv[2:]:
        text = (root / document).read_text(encoding="utf-8")
        folder = (root / document).parent
        missing += [
            f"{document}: {path}"
            for path in named_paths(text)
            if not exists(root, path) and not exists(folder, path)
        ]
    for line in missing:
        print(f"names no file of the tree: {line}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
