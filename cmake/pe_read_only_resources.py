#!/usr/bin/env python3
"""Makes the resource section of a PE image read-only, in place.

Usage: pe_read_only_resources.py IMAGE

The GNU linker gives .rsrc the write permission; the image is the same
without it. The header's checksum is computed again.
"""
import struct
import sys

IMAGE_SCN_MEM_WRITE = 0x80000000


def checksum(data, field):
    """The PE checksum: 16-bit words summed with carries, plus the length."""
    blanked = data[:field] + b"\0\0\0\0" + data[field + 4 :]
    if len(blanked) % 2:
        blanked += b"\0"
    total = 0
    for (word,) in struct.iter_unpack("<H", blanked):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return (total & 0xFFFF) + len(data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as image:
        data = bytearray(image.read())
    coff = struct.unpack_from("<I", data, 0x3C)[0] + 4
    section_count, = struct.unpack_from("<H", data, coff + 2)
    optional_size, = struct.unpack_from("<H", data, coff + 16)
    optional = coff + 20
    sections = optional + optional_size
    found = False
    for at in range(sections, sections + 40 * section_count, 40):
        if data[at : at + 8].rstrip(b"\0") == b".rsrc":
            flags, = struct.unpack_from("<I", data, at + 36)
            struct.pack_into("<I", data, at + 36, flags & ~IMAGE_SCN_MEM_WRITE)
            found = True
    if not found:
        sys.exit(f"{sys.argv[1]}: no .rsrc section")
    field = optional + 64
    struct.pack_into("<I", data, field, checksum(bytes(data), field))
    with open(sys.argv[1], "wb") as image:
        image.write(data)


if __name__ == "__main__":
    main()
