#!/bin/sh
# What the hardening flags cost: the packaged (hardened) release build of
# tovik against the same build without them (TOVIK_HARDEN=OFF), on the
# direct route and through the program search. In each row "tovik" is the
# hardened command and "peer" the plain one.
# The labels are Markdown: their backquotes are not command substitutions.
# shellcheck disable=SC2016
set -eu
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

plain_build=${TOVIK_PLAIN_BUILD:-$repo/build/release-plain}
plain=$plain_build/tovik
plain_copy=$plain_build/tovik-copy

hardening_comparisons() {
    # The plain command under two names: how far apart equals come out.
    compare 'noise: plain vs a copy of plain: `tovik /wait /b true`' "$plain /wait /b true" \
        "$plain_copy /wait /b true"
    compare 'hardened vs plain: `tovik /b /unix /bin/true`' "$tovik /b /unix /bin/true" \
        "$plain /b /unix /bin/true"
    compare 'hardened vs plain: `tovik /wait /b true`' "$tovik /wait /b true" "$plain /wait /b true"
    peak_memory 'hardened vs plain, peak memory: `tovik /wait /b true`' "$tovik /wait /b true" \
        "$plain /wait /b true"
}

bench_build
cmake --preset release -B "$plain_build" -DTOVIK_HARDEN=OFF >/dev/null
cmake --build "$plain_build" --target tovik >/dev/null
cp "$plain" "$plain_copy"
bench_require
bench_begin
hardening_comparisons
bench_table
