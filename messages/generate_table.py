#!/usr/bin/env python3
"""Generates the message table of every build from messages/table/*.json.

Each JSON file holds one language: its LANGID, the locales that choose it
("ll" for a language, "ll_TT" for a language in one territory), and, for
ids 101, 103 and 104,
either the lines of the text (joined with line feeds) or the LANGID of the
table whose text it carries unchanged, such as "0x0409".

The Linux build gets each language's string blocks as the Windows
resources hold them: sixteen counted texts a block, each its length in
UTF-16 units and then its units.

"system" holds the texts of the error numbers for the Linux build, keyed by
the decimal number: one line each, "%1" where the file name belongs and
"%%" for a literal "%"; or the LANGID of the table whose texts it carries
unchanged. A translation must have exactly the inserts of the English
(United States) text. The Windows build leaves them out: there the system
supplies its own.
"""
import argparse
import io
import json
import re
import sys

MESSAGE_IDS = ("101", "103", "104")
STRINGS_PER_BLOCK = 16
ENGLISH_US = 0x0409
# "%%" is a literal "%"; "%1" to "%99" are inserts.
PERCENT_SEQUENCE = re.compile(r"%(%|[1-9][0-9]?)?")


# "ll" or "lll", then "_TT" for a territory.
LOCALE_NAME = re.compile(r"[a-z]{2,3}(_[A-Z]{2})?")


def load_tables(paths):
    tables = {}
    for path in paths:
        with open(path, encoding="utf-8") as source:
            table = json.load(source)
        tables[int(table["langid"], 16)] = table
    return tables


def locale_languages(tables):
    """[(locale, LANGID)] of every table, each locale in one table only."""
    owners = {}
    for langid in sorted(tables):
        locales = tables[langid].get("locales")
        if not isinstance(locales, list) or not locales:
            sys.exit(f"{langid:#06x}/locales: a table names the locales that choose it")
        for locale in locales:
            if not isinstance(locale, str) or not LOCALE_NAME.fullmatch(locale):
                sys.exit(f"{langid:#06x}/locales: {locale!r} is not ll or ll_TT")
            if locale in owners:
                sys.exit(f"{langid:#06x}/locales: {locale} already chooses {owners[locale]:#06x}")
            owners[locale] = langid
    return sorted(owners.items())


def resolve_text(tables, langid, message_id):
    value = tables[langid]["messages"][message_id]
    if isinstance(value, str):
        carried = tables[int(value, 16)]["messages"][message_id]
        if isinstance(carried, str):
            sys.exit(f"{langid:#06x}/{message_id}: carried text must be written out")
        return "\n".join(carried)
    return "\n".join(value)


def inserts_of(text, where):
    """The insert numbers of a system text, in order; exits on a stray "%"."""
    numbers = []
    for match in PERCENT_SEQUENCE.finditer(text):
        if match.group(1) is None:
            sys.exit(f"{where}: a literal % must be written %%")
        if match.group(1) != "%":
            numbers.append(int(match.group(1)))
    return numbers


def check_system_text(text, english, where):
    if not text or "\n" in text or "\r" in text:
        sys.exit(f"{where}: a system text is one non-empty line")
    if sorted(inserts_of(text, where)) != sorted(inserts_of(english, where)):
        sys.exit(f"{where}: the inserts differ from the English text's")


def system_texts(tables, langid):
    """{error number: text} of one table, each checked against English."""
    value = tables[langid].get("system", {})
    if isinstance(value, str):
        value = tables[int(value, 16)].get("system", {})
        if isinstance(value, str):
            sys.exit(f"{langid:#06x}/system: carried texts must be written out")
    english = tables[ENGLISH_US].get("system", {})
    if isinstance(english, str):
        sys.exit(f"{ENGLISH_US:#06x}/system: the English texts must be written out")
    texts = {}
    for number, text in value.items():
        where = f"{langid:#06x}/system/{number}"
        if number not in english:
            sys.exit(f"{where}: no English text for this number")
        check_system_text(text, english[number], where)
        texts[int(number)] = text
    return texts


def string_block(tables, langid):
    """{block id: the block's units as text} of one table, as the resource
    compiler lays out a string table: the texts of ids 16 * (block - 1) to
    16 * block - 1, each its length and then its units."""
    texts = {
        int(message_id): resolve_text(tables, langid, message_id) for message_id in MESSAGE_IDS
    }
    blocks = {}
    for block in sorted({number // STRINGS_PER_BLOCK + 1 for number in texts}):
        first = (block - 1) * STRINGS_PER_BLOCK
        pieces = []
        for number in range(first, first + STRINGS_PER_BLOCK):
            text = texts.get(number, "")
            pieces.append(chr(len(utf16_units(text))) + text)
        blocks[block] = "".join(pieces)
    return blocks


def utf16_units(text):
    data = text.encode("utf-16-le", "surrogatepass")
    return [int.from_bytes(data[i : i + 2], "little") for i in range(0, len(data), 2)]


def cpp_units(text):
    """The units of `text` and its NUL, for an array's initialiser: one
    string literal could not hold them all, as compilers need not take a
    literal longer than 65536 units."""
    return ", ".join(f"{unit:#x}" for unit in utf16_units(text) + [0]) + ","


def rc_literal(text):
    out = []
    for unit in utf16_units(text):
        if unit == 0x22:
            out.append('""')
        elif 0x20 <= unit < 0x7F and unit != 0x5C:
            out.append(chr(unit))
        else:
            out.append(f"\\x{unit:04x}")
    return 'L"' + "".join(out) + '"'


class TextBlob:
    """One array of NUL-terminated texts, each written once, at offsets."""

    def __init__(self):
        self.offsets = {}
        self.lines = []
        self.size = 0

    def place(self, text):
        if text not in self.offsets:
            self.offsets[text] = self.size
            self.lines.append(f"    {cpp_units(text)}\n")
            self.size += len(utf16_units(text)) + 1
        return self.offsets[text], len(utf16_units(text))


def write_entries(output, name, rows, blob, order=lambda row: row[:2]):
    """A table of (langid, id, text) rows, sorted by LANGID and id unless
    `order` says otherwise, as offsets into `blob`."""
    output.write(f"const TableEntry {name}[] = {{\n")
    for langid, number, text in sorted(rows, key=order):
        offset, length = blob.place(text)
        if length > 0xFFFF:
            sys.exit(f"{langid:#06x}/{number}: text longer than 65535 units")
        output.write(f"    {{{langid:#06x}, {length}, {number}, {offset}}},\n")
    output.write("};\n")
    output.write(f"const std::size_t {name}_size = {len(rows)};\n\n")


def write_cpp(tables, output):
    blocks = [
        (langid, block, units)
        for langid in tables
        for block, units in string_block(tables, langid).items()
    ]
    system = [
        (langid, number, text)
        for langid in tables
        for number, text in system_texts(tables, langid).items()
    ]
    blob = TextBlob()
    output.write("// Generated by messages/generate_table.py; do not edit.\n")
    output.write('#include "platform/linux/console/messages.h"\n\n')
    # The languages of one block side by side, as a resource directory
    # lists them.
    write_entries(output, "string_table", blocks, blob, order=lambda row: (row[1], row[0]))
    write_entries(output, "system_text_table", system, blob)
    languages = locale_languages(tables)
    output.write("const LocaleLanguage locale_languages[] = {\n")
    for locale, langid in languages:
        output.write(f'    {{"{locale}", {langid:#06x}}},\n')
    output.write("};\n")
    output.write(f"const std::size_t locale_languages_size = {len(languages)};\n\n")
    output.write("const WCHAR table_texts[] = {\n")
    output.writelines(blob.lines)
    output.write("};\n")


def write_rc(tables, output):
    output.write("// Generated by messages/generate_table.py; do not edit.\n")
    for langid in sorted(tables):
        primary, sub = langid & 0x3FF, langid >> 10
        output.write(f"\nLANGUAGE {primary:#04x}, {sub:#04x}\nSTRINGTABLE\nBEGIN\n")
        for message_id in MESSAGE_IDS:
            literal = rc_literal(resolve_text(tables, langid, message_id))
            output.write(f"    {message_id}, {literal}\n")
        output.write("END\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--format", choices=("cpp", "rc"), required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("tables", nargs="+")
    arguments = parser.parse_args()
    tables = load_tables(arguments.tables)
    # Both builds check the texts, and nothing is written until all pass.
    for langid in tables:
        system_texts(tables, langid)
    locale_languages(tables)
    generated = io.StringIO()
    (write_cpp if arguments.format == "cpp" else write_rc)(tables, generated)
    with open(arguments.output, "w", encoding="ascii") as output:
        output.write(generated.getvalue())


if __name__ == "__main__":
    main()
