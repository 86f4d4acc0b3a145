#!/bin/sh
# The program search against the length of PATH: search_path alone, where
# no entry holds the program (the time per entry should stay flat as the
# entries grow), the whole command behind many empty folders against env,
# whose own search finds the same program, and the cost of one PATH folder
# that lacks the program against the number of files in it, to tovik, to
# env and to the floor that makes only the search's look-ups.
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

# A folder of $1 files, none of them the program.
full_folder() {
    mkdir -p "$work/size/$1"
    "$python" -c 'import os, sys
for i in range(int(sys.argv[2])):
    open(os.path.join(sys.argv[1], "f%06d" % i), "w").close()' "$work/size/$1" "$1"
    echo "$work/size/$1"
}

# Folder $1 $2 times over, then the usual PATH.
repeated_folder() {
    i=0
    list=
    while [ "$i" -lt "$2" ]; do
        list=$list$1:
        i=$((i + 1))
    done
    echo "$list$run_path"
}

# BENCH_FOLDERS sets how often the folder stands in PATH.
folder_size_comparisons() {
    count=${BENCH_FOLDERS:-200}
    for files in 0 1000 100000; do
        long_path=$(repeated_folder "$(full_folder "$files")" "$count")
        compare_folders "per PATH folder of $files files: \`tovik /b true\` vs \`env true\`" \
            "$count" "/usr/bin/env PATH=$long_path $tovik /b true" \
            "/usr/bin/env PATH=$run_path $tovik /b true" \
            "/usr/bin/env PATH=$long_path /usr/bin/env true" \
            "/usr/bin/env PATH=$run_path /usr/bin/env true"
        compare_folders "per PATH folder of $files files: \`tovik /b true\` vs floor \`lookup_floor true\`" \
            "$count" "/usr/bin/env PATH=$long_path $tovik /b true" \
            "/usr/bin/env PATH=$run_path $tovik /b true" \
            "/usr/bin/env PATH=$long_path $lookup_floor true" \
            "/usr/bin/env PATH=$run_path $lookup_floor true"
    done
}

search_comparisons() {
    "$build/search_bench" >>"$rows"
    saved_path=$run_path
    run_path=$(empty_folders 300)
    compare '`tovik /b true` vs `env true`, 300 empty folders first in PATH' \
        "$tovik /b true" "env true"
    run_path=$saved_path
    folder_size_comparisons
}

if [ "${0##*/}" = search.sh ]; then
    bench_alone search_comparisons
fi
