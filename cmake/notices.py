#!/usr/bin/env python3
"""Writes the notices of tovik's source or of some of its binaries from
docs/notices.

Usage: notices.py source NOTICES OUTPUT
       notices.py debian NOTICES OUTPUT BINARY=INSTALLED...
       notices.py windows NOTICES OUTPUT BINARY...

"source" writes debian/copyright, the machine-readable copyright file of
the source. "debian" writes the copyright file of the Linux build in the
same format: the source, then each binary at its installed path (relative
to the root) under the licences of everything linked into it, pointing to
the whole texts of a Debian system. "windows" writes NOTICES.txt of the
zip, in plain paragraphs, pointing to the texts beside the executable.
Each keeps the licences that its paragraphs name.
"""
import pathlib
import sys

TEXT_FIELD = {"source": "Debian-Text", "debian": "Debian-Text", "windows": "Windows-Text"}
FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
HEADER_COMMENT = {
    "source": [
        "Written from docs/notices by cmake/notices.py. The binary",
        "package's copyright file also covers each binary it installs,",
        "with every library linked into it.",
    ],
    "debian": [
        "Written from docs/notices in tovik's source. The first Files",
        "paragraph covers the source; each of the others a binary that the",
        "package installs, under the licences of tovik and of every library",
        "linked into it.",
    ],
}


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
    if flavour == "windows":
        rest = ["    " + line if line else "" for line in lines[1:]]
    else:
        rest = [" " + line if line else " ." for line in lines[1:]]
    return [f"{field}: {lines[0]}".rstrip()] + rest


def render_licence(flavour, paragraph):
    fields = dict(paragraph)
    lines = fields["License"]
    where = fields.get(TEXT_FIELD[flavour])
    if where:
        lines = lines + ["", f"The whole text of this licence is in {where[0]}."]
    return render_field(flavour, "License", lines)


def unique(items):
    return list(dict.fromkeys(items))


def library_licences(libraries):
    return unique(name for fields in libraries for name in licence_names(fields["License"][0]))


def windows_paragraph(paragraph, linked):
    """A library as NOTICES.txt gives it: its fields, with the binaries
    it is linked into."""
    out = []
    for field, lines in paragraph:
        if field == "Binaries":
            out += render_field("windows", "Linked into", [", ".join(linked)])
        elif field not in ("Archives", "Files"):
            out += render_field("windows", field, lines)
    return out


def files_paragraph(files, libraries):
    """A Files paragraph of the machine-readable format: `files` under the
    copyright and the licences of all of `libraries`."""
    copyright = unique(line for fields in libraries for line in fields["Copyright"])
    out = render_field("debian", "Files", [files])
    out += render_field("debian", "Copyright", copyright)
    out += render_field("debian", "License", [" and ".join(library_licences(libraries))])
    linked = [fields for fields in libraries if "Files" not in fields]
    if linked:
        comment = ["Built from tovik's source and linked with these libraries:"]
        for fields in linked:
            name = fields["Library"]
            comment += ["", *name[:-1], f"{name[-1]}, under {fields['License'][0]}."]
            comment += fields.get("Comment", [])
        out += render_field("debian", "Comment", comment)
    return out


def render(flavour, source, binaries):
    """The notices of `flavour` as text; `binaries` are names, or for
    "debian" pairs of a name and its installed path."""
    names = [binary[0] if flavour == "debian" else binary for binary in binaries]
    header, libraries, licences = {}, [], {}
    for paragraph in paragraphs(source):
        fields = dict(paragraph)
        if "Upstream-Name" in fields:
            header = paragraph
        elif "Library" in fields:
            libraries.append((paragraph, fields))
        else:
            licences[fields["License"][0]] = paragraph

    def linked_into(name):
        return [fields for _, fields in libraries if name in fields["Binaries"][0].split()]

    out, used = [], []
    if flavour == "windows":
        out += [
            f"tovik: the notices of tovik and of every library linked into {' and '.join(names)}",
            "(docs/notices in tovik's source), each with its licence.",
            "",
        ]
        for paragraph, fields in libraries:
            linked = [name for name in names if name in fields["Binaries"][0].split()]
            if linked:
                out += windows_paragraph(paragraph, linked) + [""]
                used += licence_names(fields["License"][0])
    else:
        out += render_field("debian", "Format", [FORMAT])
        for field, lines in header:
            out += render_field("debian", field, lines)
        out += render_field("debian", "Comment", HEADER_COMMENT[flavour]) + [""]
        for _, fields in libraries:
            if "Files" in fields:
                out += files_paragraph(fields["Files"][0], [fields]) + [""]
                used += library_licences([fields])
        for name, installed in binaries if flavour == "debian" else []:
            out += files_paragraph(installed, linked_into(name)) + [""]
            used += library_licences(linked_into(name))
    for name in unique(used):
        out += render_licence(flavour, licences[name]) + [""]
    return "\n".join(out[:-1]) + "\n"


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in TEXT_FIELD:
        sys.exit(__doc__)
    flavour, source, output = sys.argv[1:4]
    binaries = sys.argv[4:]
    if flavour == "debian":
        binaries = [tuple(binary.split("=", 1)) for binary in binaries]
    text = render(flavour, pathlib.Path(source).read_text(), binaries)
    pathlib.Path(output).write_text(text)


if __name__ == "__main__":
    main()
