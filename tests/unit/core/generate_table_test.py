#!/usr/bin/env python3
"""The message table generator's checks of the system texts, run as the
build runs it: on small tables, each a fault or a sound case; and what the
shipped tables' translations must keep of what each text is for."""
import glob
import json
import pathlib
import re
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[3]
GENERATOR = ROOT / "messages" / "generate_table.py"
sys.path.insert(0, str(ROOT / "tests" / "support"))
# The source tree stays as it is.
sys.dont_write_bytecode = True
from generator_run import assert_outcome, run_generator  # noqa: E402

sys.path.insert(0, str(GENERATOR.parent))
import generate_table  # noqa: E402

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
        return run_generator(GENERATOR, ["--format", output_format, *paths], directory)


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
                    outcome = generate(
                        output_format, table("0x0409", ENGLISH), table("0x0007", system)
                    )
                    assert_outcome(self, outcome, fault)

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


SHIPPED = generate_table.load_tables(sorted(glob.glob(str(ROOT / "messages" / "table" / "*.json"))))
ENGLISH_US = generate_table.ENGLISH_US
# Errors whose insert may be a document, a URL or a folder.
ANY_TARGET = (192, 1155, 1156, 1157)


def translated():
    """(LANGID, language, system texts) of each table with its own texts."""
    for langid in sorted(SHIPPED):
        texts = generate_table.system_texts(SHIPPED, langid)
        if langid != ENGLISH_US and texts != generate_table.system_texts(SHIPPED, ENGLISH_US):
            yield langid, SHIPPED[langid]["language"], texts


def placeholders(usage):
    """{option: its value's placeholder} of a usage text: the word one
    space after the option, where the description stands further off."""
    return {match.group(1): match.group(2)
            for match in re.finditer(r"^(/\S+) (\S+)", usage, re.MULTILINE)}


def words_next_to_insert(text):
    """The words on either side of "%1", as stems: lower case, the first
    four letters, so that an inflected form is the same word."""
    words = text.split()
    stems = set()
    for at, word in enumerate(words):
        if "%1" in word:
            for neighbour in words[max(at - 1, 0):at] + words[at + 1:at + 2]:
                stems.add(re.sub(r"\W", "", neighbour.lower())[:4])
    return stems


def letter_runs(text):
    """The runs of four letters inside the words of `text`, in lower case:
    a term's trace whether the language spaces its words or not."""
    return {word[at:at + 4] for word in re.findall(r"[^\W\d_]+", text.lower())
            for at in range(len(word) - 3)}


class ShippedTables(unittest.TestCase):
    def test_the_usage_text_translates_all_its_placeholders_or_none(self):
        english = placeholders(generate_table.resolve_text(SHIPPED, ENGLISH_US, "101"))
        words = {option: word for option, word in english.items() if len(word) > 1}
        for langid in sorted(SHIPPED):
            own = placeholders(generate_table.resolve_text(SHIPPED, langid, "101"))
            kept = {option for option, word in words.items() if own.get(option) == word}
            with self.subTest(language=SHIPPED[langid]["language"]):
                self.assertIn(kept, (set(), set(words)), "placeholders left in English")

    def test_a_target_of_any_kind_is_not_called_a_file(self):
        for langid, language, texts in translated():
            # The word of "the file %1" that "the path %1" does not share.
            file_words = words_next_to_insert(texts[2]) - words_next_to_insert(texts[3])
            for number in ANY_TARGET:
                with self.subTest(language=language, error=number):
                    self.assertFalse(words_next_to_insert(texts[number]) & file_words,
                                     texts[number])

    def test_the_application_is_the_word_of_message_103(self):
        for langid, language, texts in translated():
            failed = generate_table.resolve_text(SHIPPED, langid, "103").split("\n")[0]
            # The word for application, in every text about one.
            term = letter_runs(failed) & letter_runs(texts[1155]) & letter_runs(texts[1156])
            with self.subTest(language=language):
                self.assertTrue(term)
                self.assertTrue(letter_runs(texts[192]) & term, texts[192])

    def test_an_article_of_the_name_stands_before_it_everywhere(self):
        english = generate_table.system_texts(SHIPPED, ENGLISH_US)
        leading = [number for number, text in english.items() if text.startswith("%1")]
        for langid, language, texts in translated():
            before_file = texts[2].split("%1")[0].split()
            before_path = texts[3].split("%1")[0].split()
            # One word before both "the file %1" and "the path %1" is the
            # name's own article, not a noun.
            if not before_file or before_file[-1:] != before_path[-1:]:
                continue
            for number in leading:
                with self.subTest(language=language, error=number):
                    self.assertTrue(texts[number].startswith(before_file[-1] + " %1"),
                                    texts[number])


if __name__ == "__main__":
    unittest.main()
