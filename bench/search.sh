#!/bin/sh
# The program search against the length of PATH: search_path alone, where
# no entry holds the program (the time per entry should stay flat as the
# entries grow), and the whole command behind many empty folders against
# env, whose own search finds the same program.
# The labels are Markdown: their backquotes are not command substitutions.
# shellcheck disable=SC2016
set -eu
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

# Folders 0 to $1 - 1 in the scratch folder, then the usual PATH. The
# scratch folder's name is short, so that 300 of them fit in PATH.
empty_folders() {
    i=0
    list=
    while [ "$i" -lt "$1" ]; do
        mkdir -p "$work/path/$i"
        list=$list$work/path/$i:
        i=$((i + 1))
    done
    echo "$list$run_path"
}

search_comparisons() {
    "$build/search_bench" >>"$rows"
    saved_path=$run_path
    run_path=$(empty_folders 300)
    compare '`tovik /b true` vs `env true`, 300 empty folders first in PATH' \
        "$tovik /b true" "env true"
    run_path=$saved_path
}

if [ "${0##*/}" = search.sh ]; then
    bench_alone search_comparisons
fi
