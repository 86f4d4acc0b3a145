#!/usr/bin/env bash
# Builds everything and runs every check: formatting, the whole suite under
# the sanitizers, the Windows cross-build and the inspection of its
# executable, the packages, then every fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== formatting"
git ls-files -co --exclude-standard '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== dev: sanitizer build and the whole suite"
cmake --workflow --preset dev

echo "== windows: cross-build and inspection"
cmake --workflow --preset windows
python3 tests/windows/inspect_exe.py build/windows/tovik.exe messages/table/*.json

echo "== packages: the Debian package installs and runs, the Windows zip holds the command"
tests/package_check.sh

echo "== fuzz: every target for a bounded time from its corpus"
tests/fuzz/run.sh
