#!/bin/sh
# Starting a program on the direct route: tovik against starting the same
# program with no launcher, with the static floors that only start it (and
# wait for it) and with the smallest launchers (env, setsid -w), and the
# peak memory of a waiting start of a static child.
# The labels are Markdown: their backquotes are not command substitutions.
# shellcheck disable=SC2016
set -eu
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

launch_comparisons() {
    # Two copies of the same program: how far apart equals come out.
    compare 'noise: `env /bin/true` vs a copy of it' "$env /bin/true" "{copy}/env-again /bin/true"
    compare '`tovik /unix /bin/true` vs `/bin/true`' "$tovik /unix /bin/true" /bin/true
    compare '`tovik /unix /bin/true` vs `env /bin/true`' "$tovik /unix /bin/true" "$env /bin/true"
    compare '`tovik /b /unix /bin/true` vs `env /bin/true`' "$tovik /b /unix /bin/true" "$env /bin/true"
    compare '`tovik /b /unix /bin/true` vs floor `spawn_floor /bin/true`' \
        "$tovik /b /unix /bin/true" "$spawn_floor /bin/true"
    # A static child, so that the rows show the launchers: against the
    # floor on glibc and on musl, the command's C library.
    compare '`tovik /b /unix static_true` vs floor `spawn_floor static_true`' \
        "$tovik /b /unix $static_true" "$spawn_floor $static_true"
    compare '`tovik /b /unix static_true` vs floor on musl `spawn_floor_musl static_true`' \
        "$tovik /b /unix $static_true" "$spawn_floor_musl $static_true"
    compare '`tovik /b /unix /bin/true` vs `env true`' "$tovik /b /unix /bin/true" "$env true"
    compare '`tovik /wait /b /unix /bin/true` vs `setsid -w /bin/true`' \
        "$tovik /wait /b /unix /bin/true" "$setsid -w /bin/true"
    # A job's watcher is a process of its own, made before the child: the
    # floor that forks one, on musl.
    compare '`tovik /wait /b /unix static_true` vs floor on musl `watcher_floor_musl static_true`' \
        "$tovik /wait /b /unix $static_true" "$watcher_floor_musl $static_true"
    compare '`tovik /wait /b /unix static_true` vs floor on musl `wait_floor_musl static_true`' \
        "$tovik /wait /b /unix $static_true" "$wait_floor_musl $static_true"
    compare '`tovik /b true` vs `env true`' "$tovik /b true" "$env true"
    compare '`tovik /wait /b true` vs `setsid -w true`' "$tovik /wait /b true" "$setsid -w true"
    compare '`tovik /wait /b true` vs floor `wait_floor true`' "$tovik /wait /b true" \
        "$wait_floor true"
    # setsid forks only when it leads its process group, which it does not
    # here: it becomes the program. Forced to fork, it starts and waits.
    compare '`tovik /wait /b true` vs `setsid -f -w true`' "$tovik /wait /b true" \
        "$setsid -f -w true"
    # The peak counts the child waited for: a static one that only ends
    # leaves the command's own.
    peak_memory 'peak memory: `tovik /wait /b /unix static_true` vs `setsid -w static_true`' \
        "$tovik /wait /b /unix $static_true" "$setsid -w $static_true"
    peak_memory 'peak memory: `tovik /wait /b /unix static_true` vs floor `wait_floor static_true`' \
        "$tovik /wait /b /unix $static_true" "$wait_floor $static_true"
}

if [ "${0##*/}" = launch.sh ]; then
    bench_alone launch_comparisons
fi
