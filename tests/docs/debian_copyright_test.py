#!/usr/bin/env python3
"""Checks that debian/copyright is what cmake/notices.py writes from
docs/notices, so that the source's copyright file and the binaries' come
from one place.

Usage: debian_copyright_test.py SOURCE_DIR
"""
import pathlib
import sys

sys.dont_write_bytecode = True
root = pathlib.Path(sys.argv[1])
sys.path.insert(0, str(root / "cmake"))
import notices  # noqa: E402

written = notices.render("source", (root / "docs" / "notices").read_text(), [])
if (root / "debian" / "copyright").read_text() != written:
    sys.exit("debian/copyright is not what docs/notices gives; write it again with\n"
             "    python3 cmake/notices.py source docs/notices debian/copyright")
print("debian/copyright is written from docs/notices")
