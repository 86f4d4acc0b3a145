#!/bin/sh
# Every benchmark in one go: builds the release preset, runs each
# comparison of tovik with its peer and prints one table of the figures.
# Needs xdg-utils, GNU time and musl-gcc besides the build's packages.
set -eu
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=bench/launch.sh
. "$bench/launch.sh"
# shellcheck source=bench/arguments.sh
. "$bench/arguments.sh"
# shellcheck source=bench/open.sh
. "$bench/open.sh"
# shellcheck source=bench/search.sh
. "$bench/search.sh"

bench_build
bench_require xdg-open update-mime-database musl-gcc
bench_begin
launch_comparisons
argument_comparisons
open_comparisons
search_comparisons
bench_table
