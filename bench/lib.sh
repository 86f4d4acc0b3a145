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

# The floors: static C programs that only start their arguments (and wait
# for them, or also fork one watcher first, as a job does), or only make
# the search's look-ups and start what they find, the least any launcher
# can cost; on glibc, and on musl, the command's own C library; and a
# static child that only ends.
glibc_floors="spawn_floor wait_floor lookup_floor static_true"
musl_floors="spawn_floor wait_floor watcher_floor"
floors="$glibc_floors spawn_floor_musl wait_floor_musl watcher_floor_musl"

bench_build() {
    cmake --preset release -B "$build" >/dev/null
    cmake --build "$build" -j8 --target tovik probe search_bench >/dev/null
    mkdir -p "$build/bench"
    for floor in $glibc_floors; do
        "${CC:-cc}" -static -O2 -Wall -Wextra -Werror -o "$build/bench/$floor" "$bench/$floor.c"
    done
    for floor in $musl_floors; do
        musl-gcc -static -O2 -Wall -Wextra -Werror -o "$build/bench/${floor}_musl" \
            "$bench/$floor.c"
    done
}

bench_require() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
    done
    [ -x /usr/bin/time ] || { echo "bench: GNU time (/usr/bin/time) is missing" >&2; exit 1; }
    for built in "$tovik" "$probe" "$build/search_bench"; do
        [ -x "$built" ] || { echo "bench: missing $built; run bench/run_all.sh" >&2; exit 1; }
    done
    for floor in $floors; do
        [ -x "$build/bench/$floor" ] || { echo "bench: missing floor $floor" >&2; exit 1; }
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
    python=$(command -v python3)
    bench_copies
    # The system's list once the Linux layer supplies a default: the empty
    # piece last finds a program without a suffix on the direct route.
    export PATHEXT='.bat;.com;.cmd;.exe;'
}

# Two fresh copies of each executable the rows run, written by cat into
# folders of their own: a file the linker wrote and one cat wrote sit in
# the page cache in folios of other sizes, which moves the time of an exec
# by 5-11 %. The rows name them as {copy}/NAME, and each round runs the
# next copy (bench/paired.py); env-again is a second copy of env, for the
# noise row. $real_tovik stays the build's own, for the checks.
bench_copies() {
    BENCH_COPIES=
    for copy in 1 2; do
        folder=$work/copy$copy
        mkdir "$folder"
        for file in "$tovik" $(for floor in $floors; do echo "$build/bench/$floor"; done) \
            /usr/bin/env /usr/bin/setsid; do
            cat "$file" >"$folder/${file##*/}"
        done
        cat /usr/bin/env >"$folder/env-again"
        chmod +x "$folder"/*
        BENCH_COPIES=$BENCH_COPIES${BENCH_COPIES:+:}$folder
    done
    export BENCH_COPIES
    real_tovik=$tovik
    tovik='{copy}/tovik'
    spawn_floor='{copy}/spawn_floor'
    wait_floor='{copy}/wait_floor'
    lookup_floor='{copy}/lookup_floor'
    static_true='{copy}/static_true'
    spawn_floor_musl='{copy}/spawn_floor_musl'
    wait_floor_musl='{copy}/wait_floor_musl'
    watcher_floor_musl='{copy}/watcher_floor_musl'
    env='{copy}/env'
    setsid='{copy}/setsid'
}

# compare LABEL OURS PEER [RUNS]: tovik's command line against the peer's,
# in rounds of RUNS runs of each, the two taking turns at going first.
compare() {
    env PATH="$run_path" "$python" "$bench/paired.py" time "$1" "$rounds" "${4:-$runs}" "$2" \
        "$3" >>"$rows"
}

# compare_folders LABEL COUNT OURS OURS_BASE PEER PEER_BASE: the cost of each
# of COUNT PATH folders to tovik and to the peer, from four command lines
# timed in the same rounds.
compare_folders() {
    "$python" "$bench/paired.py" folders "$1" "$2" "$rounds" "$runs" "$3" "$4" "$5" "$6" >>"$rows"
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
    bench_require xdg-open update-mime-database musl-gcc
    bench_begin
    "$@"
    bench_table
}
