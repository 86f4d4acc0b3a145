#!/usr/bin/env python3
"""The message table generator's checks of the system texts, run as the
build runs it: on small tables, each a fault or a sound case."""
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

GENERATOR = pathlib.Path(__file__).resolve().parents[3] / "messages" / "generate_table.py"
MESSAGES = {"101": ["usage", ""], "103": ["failed", "call failed"], "104": ["no name"]}
ENGLISH = {"2": "The file %1 cannot be found.", "5": "Access denied.", "8": "100%% used."}


def table(langid, system, locales=None):
    return {
        "langid": langid,
        "language": langid,
        # by default one made-up locale per table, its letters from the LANGID
        "locales": locales
        if locales is not None
        else ["".join(chr(ord("a") + int(digit, 16)) for digit in langid[-3:])],
        "messages": MESSAGES,
        "system": system,
    }


def generate(output_format, *tables):
    """The generator's exit code, error text and output for `tables`."""
    with tempfile.TemporaryDirectory() as directory:
        paths = []
        for number, content in enumerate(tables):
            path = pathlib.Path(directory) / f"{number}.json"
            path.write_text(json.dumps(content), encoding="utf-8")
            paths.append(str(path))
        output = pathlib.Path(directory) / "out"
        run = subprocess.run(
            [sys.executable, str(GENERATOR), "--format", output_format, "--output", str(output)]
            + paths,
            capture_output=True,
            text=True,
        )
        text = output.read_text(encoding="ascii") if output.exists() else ""
        return run.returncode, run.stderr, text


class SystemTextChecks(unittest.TestCase):
    def test_each_translation_against_english(self):
        rows = [
            ({"2": "Datei %1 fehlt."}, None),
            ({"2": "%1: Datei fehlt."}, None),
            ({"8": "100%% belegt."}, None),
            ({}, None),
            ({"2": "Datei fehlt."}, "the inserts differ"),
            ({"2": "Datei %1 oder %1 fehlt."}, "the inserts differ"),
            ({"2": "Datei %2 fehlt."}, "the inserts differ"),
            ({"5": "Zugriff auf %1 verweigert."}, "the inserts differ"),
            ({"8": "100% belegt."}, "a literal % must be written %%"),
            ({"8": "100%%% belegt."}, "a literal % must be written %%"),
            ({"2": "Datei %1\nfehlt."}, "one non-empty line"),
            ({"2": ""}, "one non-empty line"),
            ({"9": "Kein Englisch."}, "no English text"),
        ]
        for system, fault in rows:
            for output_format in ("cpp", "rc"):
                with self.subTest(system=system, format=output_format):
                    code, error, text = generate(
                        output_format, table("0x0409", ENGLISH), table("0x0007", system)
                    )
                    if fault is None:
                        self.assertEqual(code, 0, error)
                    else:
                        self.assertNotEqual(code, 0)
                        self.assertIn(fault, error)
                        self.assertEqual(text, "", "nothing written")

    def test_english_itself_is_checked(self):
        code, error, _ = generate("cpp", table("0x0409", {"8": "100% used."}))
        self.assertNotEqual(code, 0)
        self.assertIn("a literal % must be written %%", error)

    def test_carried_texts_are_the_english_ones(self):
        code, error, text = generate("cpp", table("0x0409", ENGLISH), table("0x000d", "0x0409"))
        self.assertEqual(code, 0, error)
        for number in ENGLISH:
            self.assertRegex(text, rf"\{{0x000d, [0-9]+, {number}, ")
        # Each text is written once, however many tables carry it.
        units = ", ".join(f"{ord(unit):#x}" for unit in "The file %1 cannot be found.")
        self.assertEqual(text.count(units + ", 0x0,"), 1)

    def test_windows_table_leaves_the_system_texts_out(self):
        with_texts = generate("rc", table("0x0409", ENGLISH))
        without = generate(
            "rc",
            {"langid": "0x0409", "language": "en", "locales": ["eaj"], "messages": MESSAGES},
        )
        self.assertEqual(with_texts, without)
        self.assertNotIn("cannot be found", with_texts[2])


class LocaleChecks(unittest.TestCase):
    def test_each_table_names_its_own_locales(self):
        rows = [
            (["de"], None),
            (["de", "de_AT", "gsw"], None),
            ([], "names the locales that choose it"),
            (None, "names the locales that choose it"),
            (["de_at"], "is not ll or ll_TT"),
            (["de.UTF-8"], "is not ll or ll_TT"),
            (["en_US"], "en_US already chooses 0x0007"),
        ]
        for locales, fault in rows:
            german = table("0x0007", {})
            german["locales"] = locales
            with self.subTest(locales=locales):
                code, error, text = generate(
                    "cpp", table("0x0409", ENGLISH, ["en_US"]), german
                )
                if fault is None:
                    self.assertEqual(code, 0, error)
                    for locale in locales:
                        self.assertIn(f'{{"{locale}", 0x0007}},', text)
                else:
                    self.assertNotEqual(code, 0)
                    self.assertIn(fault, error)


if __name__ == "__main__":
    unittest.main()
