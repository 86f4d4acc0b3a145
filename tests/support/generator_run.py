"""Runs a generator of the build as the build runs it, for its tests."""
import pathlib
import subprocess
import sys


def run_generator(generator, arguments, directory):
    """The exit code, error text and output of `generator` given `arguments`
    and an output file in `directory`; no output when it wrote none."""
    output = pathlib.Path(directory) / "generated"
    run = subprocess.run(
        [sys.executable, str(generator), *arguments, "--output", str(output)],
        capture_output=True,
        text=True,
    )
    text = output.read_text(encoding="ascii") if output.exists() else ""
    return run.returncode, run.stderr, text
