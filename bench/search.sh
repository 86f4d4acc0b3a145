#!/bin/sh
# The program search alone: one search_path call against 10, 100 and 1000
# PATH entries, none of which holds the program, so that each entry costs
# its full path, one probe and no suffix test. The per-entry time should stay
# flat as the entries grow: the search is linear in them.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build/search-bench
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target search_bench -j8 >/dev/null
"$build/search_bench"
