#!/bin/sh
# The program search against the length of PATH: search_path alone, where
# no entry holds the program (the time per entry should stay flat as the
# entries grow), the whole command behind many empty folders against env,
# whose own search finds the same program, and the cost of one PATH folder
# that lacks the program against the number of files in it, to tovik, to
# env and to the floor that makes only the search's look-ups, with
# distinct folders.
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

# $2 distinct folders of $1 files each, none of them the program, then the
# usual PATH: distinct, so that no entry repeats an earlier one. Past
# 200,000 files in all they are links to one folder of $1 files, each
# followed by a look-up of its own.
distinct_folders() {
    "$python" -c 'import os, sys
root, files, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
linked = files * count > 200000
folders = [os.path.join(root, "%d-%d" % (files, i)) for i in range(count)]
for i, folder in enumerate(folders):
    if linked and i > 0:
        os.symlink(folders[0], folder)
        continue
    os.makedirs(folder)
    for j in range(files):
        open(os.path.join(folder, "f%06d" % j), "w").close()
print(":".join(folders))' "$work/size" "$1" "$2"
}

# BENCH_FOLDERS sets how many such folders stand in PATH.
folder_size_comparisons() {
    count=${BENCH_FOLDERS:-200}
    for files in 0 1000 100000; do
        long_path=$(distinct_folders "$files" "$count"):$run_path
        compare_folders "per PATH folder of $files files: \`tovik /b true\` vs \`env true\`" \
            "$count" "/usr/bin/env PATH=$long_path $tovik /b true" \
            "/usr/bin/env PATH=$run_path $tovik /b true" \
            "/usr/bin/env PATH=$long_path $env true" \
            "/usr/bin/env PATH=$run_path $env true"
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
    for count in 100 300; do
        run_path=$saved_path
        run_path=$(empty_folders "$count")
        compare "\`tovik /b true\` vs \`env true\`, $count empty folders first in PATH" \
            "$tovik /b true" "$env true"
    done
    run_path=$saved_path
    folder_size_comparisons
}

if [ "${0##*/}" = search.sh ]; then
    bench_alone search_comparisons
fi
