#!/usr/bin/env bash
# Builds everything and runs every check: formatting, the workflow's lint,
# the whole suite under the sanitizers and on the release build, the Windows
# cross-build and the inspection of its executable, the packages, then
# every fuzz target for a bounded time.
# Independent steps run side by side; each one's output is shown whole when
# it ends, and the script fails when any step fails.
set -euo pipefail
cd "$(dirname "$0")/.."

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
pids=()
names=()

# Starts a step in the background, its output kept in its own log.
start() {
    local name=$1
    shift
    "$@" >"$logs/$name.log" 2>&1 &
    pids+=("$!")
    names+=("$name")
}

# Waits for every started step, shows its output and forgets it.
finish() {
    local status=0
    for i in "${!pids[@]}"; do
        local result=0
        wait "${pids[$i]}" || result=$?
        echo "== ${names[$i]}: $([ "$result" = 0 ] && echo passed || echo "FAILED ($result)")"
        if [ "$result" != 0 ] || [ -n "${VERBOSE:-}" ]; then
            cat "$logs/${names[$i]}.log"
        else
            tail -n 3 "$logs/${names[$i]}.log"
        fi
        [ "$result" = 0 ] || status=1
    done
    pids=()
    names=()
    return "$status"
}

windows_build() {
    cmake --workflow --preset windows
    python3 tests/windows/inspect_exe.py build/windows/tovik.exe messages/table/*.json
}

echo "== formatting"
git ls-files -co --exclude-standard '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== workflow lint: the workflow passes, broken copies of it do not"
node tests/workflow/lint.cjs .github/workflows/*.yml

# The builds share the machine's cores; the tests wait for all of them, so
# that timing-sensitive runs do not compete with a compiler.
start "dev build (address and undefined-behaviour sanitizers)" \
    bash -c 'cmake --preset dev && cmake --build --preset dev'
start "windows cross-build and inspection" windows_build
start "release build" bash -c 'cmake --preset release && cmake --build --preset release'
start "fuzz build" bash -c 'cmake --preset fuzz && cmake --build --preset fuzz'
finish

start "the whole suite under the sanitizers" ctest --preset dev
finish

start "the whole suite on the release build, with the command as it is packaged" \
    ctest --preset release
finish

start "packages: built in two trees to the same bytes, lintian-clean, unpacked and run" \
    tests/package_check.sh
start "fuzz: every target side by side, for a bounded time from its corpus" tests/fuzz/run.sh
finish
