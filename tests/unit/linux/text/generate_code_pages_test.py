#!/usr/bin/env python3
"""The code page generator's checks of the charmaps it reads, and the best
fits it makes, run as the build runs it on a folder of small charmaps."""
import gzip
import pathlib
import re
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[4]
GENERATOR = ROOT / "platform" / "linux" / "text" / "generate_code_pages.py"
sys.path[:0] = [str(GENERATOR.parent), str(ROOT / "tests" / "support")]
# The source tree stays as it is.
sys.dont_write_bytecode = True
from generate_code_pages import CODE_PAGES  # noqa: E402
from generator_run import assert_outcome, run_generator  # noqa: E402


def charmap(name, aliases=(), changes=None):
    """A charmap of `name`: ASCII, then U+0100 + n for the byte 0x80 + n,
    with `changes` {byte: code point or None} applied."""
    characters = {byte: byte if byte < 0x80 else 0x100 + byte - 0x80 for byte in range(0x100)}
    for byte, code_point in (changes or {}).items():
        if code_point is None:
            del characters[byte]
        else:
            characters[byte] = code_point
    lines = [f"<code_set_name> {name}", "<comment_char> %", "<escape_char> /"]
    lines += [f"% alias {alias}" for alias in aliases]
    lines.append("CHARMAP")
    lines += [f"<U{code_point:04X}>     /x{byte:02x}         SOME CHARACTER"
              for byte, code_point in characters.items()]
    lines.append("END CHARMAP")
    return "\n".join(lines) + "\n"


def generate(overrides=None, extra_lines=None):
    """The generator's exit code, error text and output on a folder with a
    charmap of every codeset, `overrides` {file name: text or None} applied
    and `extra_lines` {file name: [lines]} added after the header."""
    files = {f"{name}.gz": charmap(name) for name in CODE_PAGES}
    files.update(overrides or {})
    for file, lines in (extra_lines or {}).items():
        files[file] = files[file].replace("CHARMAP\n", "\n".join(lines) + "\nCHARMAP\n", 1)
    with tempfile.TemporaryDirectory() as directory:
        for file, text in files.items():
            if text is not None:
                with gzip.open(pathlib.Path(directory) / file, "wt", encoding="latin-1") as out:
                    out.write(text)
        return run_generator(GENERATOR, ["--charmaps", directory], directory)


class CharmapChecks(unittest.TestCase):
    def test_each_fault_of_a_charmap_stops_the_build(self):
        rows = [
            ({}, None),
            ({"KOI8-R.gz": None}, "no such charmap"),
            ({"KOI8-R.gz": charmap("KOI8-U")}, "the charmap of KOI8-U, not of KOI8-R"),
            ({"KOI8-R.gz": charmap("KOI8-R", changes={0x41: 0x391})}, "byte 0x41 is not ASCII"),
            ({"KOI8-R.gz": charmap("KOI8-R", changes={0x81: 0x100})}, "a character has two bytes"),
            ({"KOI8-R.gz": charmap("KOI8-R", changes={0x81: 0x1F600})}, "outside U+0080 to U+FFFF"),
            ({"KOI8-R.gz": charmap("KOI8-R", ["ISO_8859-1"])}, "already names ISO-8859-1"),
            ({"KOI8-R.gz": charmap("KOI8-R", ["A-NAME-MUCH-TOO-LONG"])}, "longer than"),
        ]
        for overrides, fault in rows:
            with self.subTest(overrides=list(overrides), fault=fault):
                assert_outcome(self, generate(overrides), fault)

    def test_a_byte_with_two_characters_stops_the_build(self):
        twice = {"CP1251.gz": ["<U0391>     /x41         ALPHA"]}
        assert_outcome(self, generate(extra_lines=twice), "byte 0x41 has two characters")

    def test_names_and_unassigned_bytes(self):
        koi8_r = charmap("KOI8-R", ["CSKOI8R"], changes={0x80: 0x2500, 0x81: None})
        code, error, text = generate({"KOI8-R.gz": koi8_r})
        self.assertEqual(code, 0, error)
        # A locale's codeset compares in lower case, letters and digits only.
        self.assertIn('{"koi8r", 20866}', text)
        self.assertIn('{"cskoi8r", 20866}', text)
        # 127 bytes above ASCII, by code point: U+0102 (0x82) first.
        bytes_section = text.split("code_page_bytes[] = {")[1].split("};")[0]
        first = int(re.search(r"\{20866, ([0-9]+), 127\}", text).group(1))
        entries = re.findall(r"\{(0x[0-9a-f]+), (0x[0-9a-f]+)\}", bytes_section)
        self.assertEqual(entries[first], ("0x0102", "0x82"))
        self.assertEqual(entries[first + 126], ("0x2500", "0x80"))


class BestFits(unittest.TestCase):
    def test_what_stands_for_a_character_a_code_page_lacks(self):
        code, error, text = generate()
        self.assertEqual(code, 0, error)
        fits = dict(re.findall(r"\{(0x[0-9a-f]+), '(\\'|.)'\}", text))
        rows = [
            ("ä", "a"), ("Ő", "O"), ("ș", "s"), ("İ", "I"), ("ł", "l"), ("ı", "i"),
            ("„", '"'), ("”", '"'), ("«", '"'), ("’", "\\'"), ("–", "-"), ("\u00a0", " "),
            # no letter of its own: '?' stays
            ("ß", None), ("æ", None), ("€", None), ("ё", None),
        ]
        for character, fit in rows:
            with self.subTest(character=character):
                self.assertEqual(fits.get(f"{ord(character):#06x}"), fit)


if __name__ == "__main__":
    unittest.main()
