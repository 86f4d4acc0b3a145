#!/bin/sh
# Passing long arguments on the direct route: tovik against the static
# floor that only starts the same program with the same arguments, from
# 64 KiB up to near the system's limit on arguments (2 MiB with the usual
# stack limit, the environment included), so that the cost per byte shows
# (what the arguments add, per KiB, at each size, and how far those figures
# spread); and the peak memory of each with 1 MiB of arguments, with a
# static child.
# The labels are Markdown: their backquotes are not command substitutions.
# shellcheck disable=SC2016
set -eu
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

argument_comparisons() {
    for size in 65536 131072 262144 524288 1048576 1835008; do
        compare_arguments "$((size / 1024)) KiB of arguments: \`tovik /b /unix /bin/true\` vs floor" \
            "$size" "$tovik /b /unix /bin/true" "$spawn_floor /bin/true"
    done
    # Read from the rows so far, then added to them.
    spread=$("$python" "$bench/paired.py" spread \
        'cost per KiB of arguments, largest over smallest across the sizes' "$rows")
    printf '%s\n' "$spread" >>"$rows"
    peak_memory 'peak memory, 1024 KiB of arguments: `tovik /b /unix static_true` vs floor' \
        "$tovik /b /unix $static_true" "$spawn_floor $static_true" 1048576
}

if [ "${0##*/}" = arguments.sh ]; then
    bench_alone argument_comparisons
fi
