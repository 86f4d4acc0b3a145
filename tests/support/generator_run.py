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


def assert_outcome(test, outcome, fault):
    """That the generator's `outcome` (exit code, error text, output) is a
    success when `fault` is None, else a refusal naming `fault` that wrote
    nothing."""
    code, error, text = outcome
    if fault is None:
        test.assertEqual(code, 0, error)
    else:
        test.assertNotEqual(code, 0)
        test.assertIn(fault, error)
        test.assertEqual(text, "", "nothing written")
