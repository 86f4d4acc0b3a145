#!/bin/sh
# Passing long arguments on the direct route: tovik against the static
# floor that only starts the same program with the same arguments, at two
# sizes, so that the cost per byte shows.
# The labels are Markdown: their backquotes are not command substitutions.
# shellcheck disable=SC2016
set -eu
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

argument_comparisons() {
    for size in 131072 1048576; do
        compare_arguments "$((size / 1024)) KiB in 8 arguments: \`tovik /b /unix /bin/true\` vs floor" \
            "$size" "$tovik /b /unix /bin/true" "$spawn_floor /bin/true"
    done
}

if [ "${0##*/}" = arguments.sh ]; then
    bench_alone argument_comparisons
fi
