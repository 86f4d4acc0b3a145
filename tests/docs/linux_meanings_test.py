#!/usr/bin/env python3
"""The README's "On Linux" section and the man page's ON LINUX section give
the same meanings.

Each meaning is named by the words that must stand in both sections as a
reader sees them: the README without its code marks, the man page without
its macros, font changes and escapes.

Usage: linux_meanings_test.py README.md docs/tovik.1
"""
import re
import sys

MEANINGS = {
    "drive Z: is the Unix root": ["Z:\\home\\user", "/home/user"],
    "an empty PATH entry is the current folder": ["empty entry of PATH", "current folder"],
    "a folder holding a semicolon": ["tovik 'a;b/tool'", "never a/tool or b/tool"],
    "absolute names": ["/unix /usr/bin/env", "'Z:\\usr\\bin\\env'", "tovik /initrd.img", "option /i",
                       "tovik /data/x.pdf reads as /d ata/x.pdf", "tovik /unix /data/x.pdf",
                       "a trace record (class err, shown by default) says so when the folder "
                       "is missing and a file of the whole name exists", "prints message 104"],
    "the current folder first": ["NoDefaultCurrentDirectoryInExePath", "tovik ls", "./ls"],
    "the opt-out is about programs": ["keep the current directory out for programs",
                                      "a document there still opens"],
    "the default PATHEXT": [".bat;.com;.cmd;.exe;", "empty last piece"],
    "a set but empty PATHEXT": ["PATHEXT= (set but empty) reads as unset"],
    "every file name": ["U+F000", "U+F07F"],
    "control characters in messages": ["control characters of a name", "escaped"],
    "links": ["/unix /bin/sh", "Linked folders are resolved"],
    "programs": ["ELF", "Windows rules", "access denied"],
    "the execute bit alone": ["binfmt_misc", "execute bit alone", "tovik notes.txt"],
    "sessions": ["session and process group", "unless /b or /exec was given", "nice values",
                 "standard input, output and error",
                 "as /dev/null, never as a descriptor of the command's own"],
    "the input of a child nobody waits for": ["/dev/null", "/wait /b"],
    "URLs and their schemes": ["https://", "mailto:", "magnet:?", "one letter is a drive", "file:"],
    "the desktop's associations": ["GIO", "/ProgIDOpen"],
    "the opener": ["tovik-open", "../libexec/tovik/", "never on PATH",
                   "The file tovik-open cannot be found.", "1157", "1156",
                   "the handler being in the /wait job"],
    "a handler set but unable to start": ["error 192", "needs a terminal where none can be started",
                                          "mimeapps.list names an installed entry"],
    "a script's missing interpreter": ["#! interpreter is missing", "naming that interpreter"],
    "the shell for cmd.exe": ["$SHELL", "/bin/sh", "cmd.exe", "terminal window", "WAYLAND_DISPLAY",
                              "x-terminal-emulator", "XDG_CURRENT_DESKTOP", "or with /b,",
                              "cannot be run is what the reason names"],
    "signals": ["128 + N", "SIGINT", "SIGQUIT"],
    "the /wait job": ["kill-on-close job from their first instruction", "process named kill-on-close",
                      "killall tovik", "set-user-ID program that also sets its real user ID",
                      "as su and sudo do", "no unprivileged process may signal it"],
    "the message language": ["LANGUAGE", "colon-separated", "exactly C or POSIX", "C.UTF-8 reads it",
                             "LC_ALL", "LC_MESSAGES", "nn_NO", "Norwegian Bokmål"],
    "the output codeset": ["LC_CTYPE", "UTF-8", "ISO-8859-1", "ISO-8859-15", "KOI8-R", "CP1251",
                           "ASCII", "system's charmaps", "best fit", '„Hoch“ as "Hoch"',
                           "? for a character", "files and pipes alike", "EUC-JP",
                           "gets the English messages rather than a line of ?"],
}

# The escapes the man page uses, as a reader sees them.
ROFF_ESCAPES = {"e": "\\", "-": "-", "&": "", " ": " ", "(aq": "'", "(dq": '"', "(oa": "å",
                "(Bq": "„", "(lq": "“", "(rq": "”", "(:a": "ä"}
ROFF_ESCAPE = re.compile(r"\\(\(..|f.|.)")
# Macros whose arguments alternate fonts and join without a space.
ALTERNATING = {"BR", "RB", "IR", "RI", "BI", "IB"}


def between(text, start, end):
    begin = text.index(start) + len(start)
    stop = text.find(end, begin)
    return text[begin:] if stop < 0 else text[begin:stop]


def unescape(line):
    def plain(match):
        escape = match.group(1)
        if escape.startswith("f"):
            return ""
        if escape not in ROFF_ESCAPES:
            sys.exit(f"the man page has an escape this test does not know: \\{escape}")
        return ROFF_ESCAPES[escape]

    return ROFF_ESCAPE.sub(plain, line)


def roff_text(source):
    """The words of roff `source`, one paragraph per macro that is not a font."""
    words = []
    for line in source.splitlines():
        if not line.startswith("."):
            words.append(unescape(line))
            continue
        macro, _, rest = line[1:].partition(" ")
        arguments = [a[1:-1] if a.startswith('"') else a for a in re.findall(r'"[^"]*"|\S+', rest)]
        if macro in ALTERNATING:
            words.append(unescape("".join(arguments)))
        elif macro in ("B", "I"):
            words.append(unescape(" ".join(arguments)))
        else:
            words.append("\n")
    return " ".join(words)


def markdown_text(source):
    return source.replace("`", "")


def missing(text, words):
    flat = " ".join(text.split())
    return [word for word in words if word not in flat]


def main():
    readme_path, manual_path = sys.argv[1:3]
    with open(readme_path, encoding="utf-8") as readme, open(manual_path, encoding="utf-8") as manual:
        sections = {
            "the README": markdown_text(between(readme.read(), "\n## On Linux\n", "\n## ")),
            "the man page": roff_text(between(manual.read(), "\n.SH ON LINUX\n", "\n.SH ")),
        }
    failures = [
        f"{where} lacks {meaning!r}: {', '.join(repr(word) for word in lacking)}"
        for meaning, words in MEANINGS.items()
        for where, text in sections.items()
        if (lacking := missing(text, words))
    ]
    if failures:
        sys.exit("\n".join(failures))
    print(f"the README and the man page give all {len(MEANINGS)} Linux meanings")


if __name__ == "__main__":
    main()
