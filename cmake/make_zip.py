#!/usr/bin/env python3
"""Makes the Windows zip so that two builds give the same bytes.

Usage: make_zip.py OUTPUT SOURCE_DIR FOLDER NAME=FILE...

Each FILE goes into FOLDER/NAME. The members come in sorted order, with
fixed permissions and with the time of SOURCE_DATE_EPOCH, else of the
source tree's last commit, else of the latest changelog entry.
"""
import email.utils
import os
import pathlib
import subprocess
import sys
import time
import zipfile

# The earliest time a zip member can hold.
ZIP_EPOCH = 315532800


def source_date(source_dir):
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    commit = subprocess.run(
        ["git", "-C", source_dir, "log", "-1", "--format=%ct"],
        capture_output=True,
        text=True,
        check=False,
    )
    if commit.returncode == 0 and commit.stdout.strip():
        return int(commit.stdout)
    changelog = (pathlib.Path(source_dir) / "debian" / "changelog").read_text()
    trailer = next(line for line in changelog.splitlines() if line.startswith(" -- "))
    return int(email.utils.parsedate_to_datetime(trailer.split("  ", 1)[1]).timestamp())


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    output, source_dir, folder = sys.argv[1:4]
    members = sorted(argument.split("=", 1) for argument in sys.argv[4:])
    date_time = time.gmtime(max(source_date(source_dir), ZIP_EPOCH))[:6]
    with zipfile.ZipFile(output + ".part", "w") as archive:
        for name, path in members:
            info = zipfile.ZipInfo(f"{folder}/{name}", date_time)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            mode = 0o755 if name.endswith(".exe") else 0o644
            info.external_attr = (0o100000 | mode) << 16
            archive.writestr(info, pathlib.Path(path).read_bytes(), compresslevel=9)
    os.replace(output + ".part", output)


if __name__ == "__main__":
    main()
