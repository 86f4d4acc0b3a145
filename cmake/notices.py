#!/usr/bin/env python3
"""Writes the notices of some of tovik's binaries from docs/notices.

Usage: notices.py debian|windows NOTICES OUTPUT BINARY...

Keeps the libraries linked into any of the binaries and the licences they
name. "debian" writes the copyright file of the Linux build, which points
to the whole texts of a Debian system; "windows" writes NOTICES.txt of the
zip, in plain paragraphs, pointing to the texts beside the executable.
"""
import pathlib
import sys

TEXT_FIELD = {"debian": "Debian-Text", "windows": "Windows-Text"}


def paragraphs(source):
    """The paragraphs of a deb822 file: [(field, [lines])] each."""
    found, current = [], []
    for line in source.splitlines():
        if line.startswith("#"):
            continue
        if not line.strip():
            if current:
                found.append(current)
            current = []
        elif line.startswith(" "):
            current[-1][1].append("" if line.strip() == "." else line[1:])
        else:
            field, value = line.split(":", 1)
            current.append((field, [value.strip()]))
    if current:
        found.append(current)
    return found


def licence_names(field_value):
    return field_value.split(" and ")


def render_field(flavour, field, lines):
    if flavour == "debian":
        rest = [" " + line if line else " ." for line in lines[1:]]
    else:
        rest = ["    " + line if line else "" for line in lines[1:]]
    return [f"{field}: {lines[0]}".rstrip()] + rest


def render_licence(flavour, paragraph):
    fields = dict(paragraph)
    lines = fields["License"]
    where = fields.get(TEXT_FIELD[flavour])
    if where:
        lines = lines + ["", f"The whole text of this licence is in {where[0]}."]
    return render_field(flavour, "License", lines)


def main():
    if len(sys.argv) < 5 or sys.argv[1] not in TEXT_FIELD:
        sys.exit(__doc__)
    flavour, source, output = sys.argv[1:4]
    binaries = sys.argv[4:]
    libraries, licences = [], {}
    for paragraph in paragraphs(pathlib.Path(source).read_text()):
        fields = dict(paragraph)
        if "Library" in fields:
            linked = [name for name in fields["Binaries"][0].split() if name in binaries]
            if linked:
                libraries.append((paragraph, linked))
        else:
            licences[fields["License"][0]] = paragraph
    out = [
        f"tovik: the notices of tovik and of every library linked into {' and '.join(binaries)}",
        "(docs/notices in tovik's source), each with its licence.",
        "",
    ]
    used = []
    for paragraph, linked in libraries:
        for field, lines in paragraph:
            if field == "Binaries":
                out += render_field(flavour, "Linked into", [", ".join(linked)])
            elif field != "Archives":
                out += render_field(flavour, field, lines)
        out.append("")
        for name in licence_names(dict(paragraph)["License"][0]):
            if name not in used:
                used.append(name)
    for name in used:
        out += render_licence(flavour, licences[name]) + [""]
    pathlib.Path(output).write_text("\n".join(out[:-1]) + "\n")


if __name__ == "__main__":
    main()
