#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one for FUZZ_SECONDS (60 by
# default), starting from its corpus in tests/fuzz/corpus/<target>/, which
# stays untouched: new inputs go to a scratch copy. Fails when a target
# finds a crash, a leak or a timeout; the input that did it is kept in
# <build>/artifacts/. FUZZ_BUILD_DIR chooses the build (build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/../.."
# Absolute paths throughout: a target may change its working directory.
root=$(pwd)

seconds=${FUZZ_SECONDS:-60}
build=$(realpath -m "${FUZZ_BUILD_DIR:-build/fuzz}")

cmake --preset fuzz -B "$build"
cmake --build "$build" -j"$(nproc)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts=$build/artifacts
mkdir -p "$artifacts"

status=0
for source in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    seeds=$root/tests/fuzz/corpus/$name
    if [[ ! -d $seeds ]]; then
        echo "$name: no corpus in $seeds"
        status=1
        continue
    fi
    corpus=$scratch/$name
    mkdir -p "$corpus"
    cp "$seeds"/* "$corpus"/
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096
             -artifact_prefix="$artifacts/$name-")
    if [[ -f $root/tests/fuzz/$name.dict ]]; then
        options+=(-dict="$root/tests/fuzz/$name.dict")
    fi
    log=$scratch/$name.log
    if "$build/$name" "${options[@]}" "$corpus" "$seeds" >"$log" 2>&1; then
        echo "$name: $(grep -E '^Done [0-9]+ runs' "$log" || echo 'done')"
    else
        echo "$name: FAILED"
        tail -n 40 "$log"
        status=1
    fi
done
exit "$status"
