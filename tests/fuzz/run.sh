#!/usr/bin/env bash
# Builds the libFuzzer targets and runs them side by side, each for
# FUZZ_SECONDS (60 by default), starting from its corpus in
# tests/fuzz/corpus/<target>/ and the seeds the build writes from the
# tests' tables, which stay untouched: new inputs go to a scratch copy.
# Fails when a target finds a crash, a leak or a timeout; the input that
# did it is kept in <build>/artifacts/. FUZZ_BUILD_DIR chooses the build (build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/../.."
# Absolute paths throughout: a target may change its working directory.
root=$(pwd)

seconds=${FUZZ_SECONDS:-60}
build=$(realpath -m "${FUZZ_BUILD_DIR:-build/fuzz}")

cmake --preset fuzz -B "$build"
cmake --build "$build"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts=$build/artifacts
mkdir -p "$artifacts"

# One target from a scratch copy of its corpus; its log goes to the scratch
# directory.
fuzz_target() {
    local name=$1
    local seeds=$root/tests/fuzz/corpus/$name
    if [[ ! -d $seeds ]]; then
        echo "no corpus in $seeds" >"$scratch/$name.log"
        return 1
    fi
    local corpus=$scratch/$name
    mkdir -p "$corpus"
    cp "$seeds"/* "$corpus"/
    # Seeds the build wrote from the tests' own tables.
    local written=$build/tests/fuzz/corpus/$name
    if [[ -d $written ]]; then
        cp "$written"/* "$corpus"/
    fi
    local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096
                   -artifact_prefix="$artifacts/$name-")
    if [[ -f $root/tests/fuzz/$name.dict ]]; then
        options+=(-dict="$root/tests/fuzz/$name.dict")
    fi
    "$build/tests/fuzz/$name" "${options[@]}" "$corpus" "$seeds" >"$scratch/$name.log" 2>&1
}

# A dictionary is found by its target's name: one that names no target
# would never be used.
for dictionary in tests/fuzz/*.dict; do
    if [[ ! -f tests/fuzz/$(basename "$dictionary" .dict).cpp ]]; then
        echo "$dictionary: no target of that name"
        exit 1
    fi
done

# The targets run side by side, each on a core of its own when there are
# enough.
names=()
pids=()
for source in tests/fuzz/*_fuzz.cpp; do
    names+=("$(basename "$source" .cpp)")
    fuzz_target "${names[-1]}" &
    pids+=("$!")
done
status=0
for i in "${!names[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then
        echo "$name: $(grep -E '^Done [0-9]+ runs' "$scratch/$name.log" || echo 'done')"
    else
        echo "$name: FAILED"
        tail -n 40 "$scratch/$name.log"
        status=1
    fi
done
exit "$status"
