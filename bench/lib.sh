# shellcheck shell=sh
# The shared part of the benchmarks, sourced by each script in bench/: the
# release build, a scratch folder, paired runs and the table of results.
#
# TOVIK_BUILD names another build folder than build/release; BENCH_ROUNDS
# and BENCH_RUNS set how often each command runs.

bench=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$bench")
build=${TOVIK_BUILD:-$repo/build/release}
tovik=$build/tovik
probe=$build/tests/probe
rounds=${BENCH_ROUNDS:-30}
runs=${BENCH_RUNS:-15}
# The same small PATH for every command, found the same way by all of them.
run_path=/usr/local/bin:/usr/bin:/bin

spawn_floor=$build/bench/spawn_floor
wait_floor=$build/bench/wait_floor
lookup_floor=$build/bench/lookup_floor
static_true=$build/bench/static_true

# The release build of what the benchmarks run, and the floors: static C
# programs that only start their arguments (and wait for them), or only
# make the search's look-ups and start what they find, the least any
# launcher can cost; and a static child that only ends.
bench_build() {
    cmake --preset release -B "$build" >/dev/null
    cmake --build "$build" -j8 --target tovik probe search_bench >/dev/null
    mkdir -p "$build/bench"
    for floor in spawn_floor wait_floor lookup_floor static_true; do
        "${CC:-cc}" -static -O2 -Wall -Wextra -Werror -o "$build/bench/$floor" "$bench/$floor.c"
    done
}

bench_require() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
    done
    [ -x /usr/bin/time ] || { echo "bench: GNU time (/usr/bin/time) is missing" >&2; exit 1; }
    for built in "$tovik" "$probe" "$build/search_bench" "$spawn_floor" "$wait_floor" \
        "$lookup_floor" "$static_true"; do
        [ -x "$built" ] || { echo "bench: missing $built; run bench/run_all.sh" >&2; exit 1; }
    done
}

# A scratch folder for the run, and an empty one to run the commands in:
# the search looks into the current directory first.
bench_begin() {
    work=$(mktemp -d /tmp/tvXXXX)
    trap 'rm -rf "$work"' EXIT
    rows=$work/rows.tsv
    : >"$rows"
    mkdir "$work/run"
    cd "$work/run" || exit 1
    hyperfine=$(command -v hyperfine)
    python=$(command -v python3)
    # The system's list once the Linux layer supplies a default: the empty
    # piece last finds a program without a suffix on the direct route.
    export PATHEXT='.bat;.com;.cmd;.exe;'
}

# compare LABEL OURS PEER [RUNS]: tovik's command line against the peer's,
# in rounds of RUNS runs of each, the two back to back in every round. The
# command that runs first in a round tends to be slower, so the two take
# turns. hyperfine splits the command lines like a shell.
compare() {
    results=$(mktemp "$work/compare.XXXXXX")
    round=1
    while [ "$round" -le "$rounds" ]; do
        if [ $((round % 2)) -eq 1 ]; then
            first=$2 second=$3
        else
            first=$3 second=$2
        fi
        if ! env PATH="$run_path" "$hyperfine" -N --warmup 3 --runs "${4:-$runs}" \
            --export-json "$results.$round.json" "$first" "$second" >/dev/null 2>"$results.log"; then
            cat "$results.log" >&2
            exit 1
        fi
        round=$((round + 1))
    done
    "$python" "$bench/paired.py" time "$1" "$2" "$results".*.json >>"$rows"
}

# compare_folders LABEL COUNT OURS OURS_BASE PEER PEER_BASE: the cost of each
# of COUNT PATH folders to tovik and to the peer, from four command lines
# timed in the same rounds, whose order turns by one every round.
compare_folders() {
    label=$1 count=$2 ours=$3 ours_base=$4 peer=$5 peer_base=$6
    results=$(mktemp "$work/folders.XXXXXX")
    round=1
    while [ "$round" -le "$rounds" ]; do
        case $((round % 4)) in
            1) set -- "$ours" "$ours_base" "$peer" "$peer_base" ;;
            2) set -- "$ours_base" "$peer" "$peer_base" "$ours" ;;
            3) set -- "$peer" "$peer_base" "$ours" "$ours_base" ;;
            0) set -- "$peer_base" "$ours" "$ours_base" "$peer" ;;
        esac
        if ! "$hyperfine" -N --warmup 3 --runs "$runs" --export-json "$results.$round.json" \
            "$@" >/dev/null 2>"$results.log"; then
            cat "$results.log" >&2
            exit 1
        fi
        round=$((round + 1))
    done
    "$python" "$bench/paired.py" folders "$label" "$count" "$ours" "$ours_base" "$peer" \
        "$peer_base" "$results".*.json >>"$rows"
}

# compare_arguments LABEL SIZE OURS PEER: both given SIZE bytes of
# arguments, in 8 or more of at most 128 KiB each.
compare_arguments() {
    env PATH="$run_path" "$python" "$bench/paired.py" arguments "$1" "$rounds" "$runs" "$2" \
        "$3" "$4" >>"$rows"
}

# peak_memory LABEL OURS PEER [SIZE]: the largest resident size of each,
# given SIZE bytes of arguments as compare_arguments gives them (none by
# default).
peak_memory() {
    env PATH="$run_path" "$python" "$bench/paired.py" memory "$1" "$runs" "$2" "$3" \
        "$work/peak" "${4:-0}" >>"$rows"
}

bench_table() {
    "$python" "$bench/paired.py" table "$rows"
}

# Runs the comparisons of one script when it is run by itself.
bench_alone() {
    bench_require hyperfine xdg-open update-mime-database
    bench_begin
    "$@"
    bench_table
}
