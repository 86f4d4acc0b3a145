#!/usr/bin/env python3
"""Checks the flags that a build gave the command and its opener.

Usage: build_flags_check.py distribution COMMANDS COMPILE_FLAGS LINK_FLAGS
       build_flags_check.py project COMMANDS

COMMANDS holds a build's command lines among other lines: a package
build's log (ninja runs verbose there) or `ninja -t commands`. Each compile
of the command's and the opener's own code and each of their links is
checked. "distribution": the flags the distribution gives, as they are (the
compile flags in that order in each compile, the link flags in each link),
with neither CMake's release optimisation nor the project's own hardening
over them, and one fortify level. "project": the project's optimisation
and hardening, the fortify level set last.
"""
import re
import shlex
import sys

# The object files of the hardened targets, and the two executables.
COMPILED = re.compile(r"^CMakeFiles/(tovik|tovik-open|tovik_core|tovik_platform)\.dir/.*\.o$")
LINKED = ("tovik", "tovik-open")

CMAKE_RELEASE = ["-O3", "-DNDEBUG"]
PROJECT_COMPILE = ["-fstack-protector-strong", "-U_FORTIFY_SOURCE", "-D_FORTIFY_SOURCE=2"]
PROJECT_LINK = ["-Wl,-z,relro,-z,now"]


def build_commands(text):
    """(compiles, links): the words of each command that writes a file of
    the hardened targets, by the file it writes."""
    compiles, links = {}, {}
    for line in text.splitlines():
        if " -o " not in line:
            continue
        try:
            words = shlex.split(line)
        except ValueError:  # a line of prose
            continue
        output = words[words.index("-o") + 1] if "-o" in words else ""
        if "-c" in words and COMPILED.match(output):
            compiles[output] = words
        elif output in LINKED:
            links[output] = words
    return compiles, links


def holds(words, sequence):
    return any(words[i : i + len(sequence)] == sequence for i in range(len(words)))


def faults_of_distribution(compiles, links, compile_flags, link_flags):
    faults = []
    for output, words in compiles.items():
        if not holds(words, compile_flags):
            faults.append((output, "the distribution's compile flags are not all there"))
        fortify = [word for word in words if "_FORTIFY_SOURCE" in word]
        if len(fortify) != 1:
            faults.append((output, f"the fortify level is set by {fortify}, not once"))
        for word in CMAKE_RELEASE + PROJECT_COMPILE:
            if words.count(word) > compile_flags.count(word):
                faults.append((output, f"{word} over the distribution's flags"))
    for output, words in links.items():
        if not holds(words, link_flags):
            faults.append((output, "the distribution's link flags are not all there"))
        for word in CMAKE_RELEASE + PROJECT_LINK:
            if words.count(word) > link_flags.count(word):
                faults.append((output, f"{word} over the distribution's flags"))
    return faults


def faults_of_project(compiles, links):
    faults = []
    for output, words in compiles.items():
        for sequence in (CMAKE_RELEASE, PROJECT_COMPILE):
            if not holds(words, sequence):
                faults.append((output, f"no {' '.join(sequence)}"))
        if [word for word in words if "_FORTIFY_SOURCE" in word][-1:] != PROJECT_COMPILE[-1:]:
            faults.append((output, "the project's fortify level is not the last"))
    for output, words in links.items():
        if not holds(words, PROJECT_LINK):
            faults.append((output, f"no {' '.join(PROJECT_LINK)}"))
    return faults


def report(faults):
    """One line a fault, with how many files have it."""
    outputs = {}
    for output, fault in faults:
        outputs.setdefault(fault, []).append(output)
    return [f"{fault}: {files[0]} and {len(files) - 1} more" if len(files) > 1
            else f"{fault}: {files[0]}" for fault, files in outputs.items()]


def main():
    if len(sys.argv) not in (3, 5) or sys.argv[1] not in ("distribution", "project"):
        sys.exit(__doc__)
    with open(sys.argv[2]) as commands:
        compiles, links = build_commands(commands.read())
    if not compiles or sorted(links) != sorted(LINKED):
        sys.exit(f"{sys.argv[2]}: the compiles and links of {' and '.join(LINKED)} are not there")
    if sys.argv[1] == "distribution":
        faults = faults_of_distribution(
            compiles, links, sys.argv[3].split(), sys.argv[4].split())
    else:
        faults = faults_of_project(compiles, links)
    if faults:
        sys.exit("\n".join(report(faults)))
    print(f"{len(compiles)} compiles and {len(links)} links have the {sys.argv[1]}'s flags")


if __name__ == "__main__":
    main()
