#!/usr/bin/env python3
"""Figures for the benchmarks, one row per comparison of tovik with a peer.

A row is a tab-separated line: comparison, tovik's median, the peer's
median, the paired ratio (tovik / peer) and the unit.

Every command is timed here, from its start to its end, in rounds in which
the commands take turns at going first; this process is a subreaper, and
each run's descendants (a program that tovik started and left running, a
job's watcher) are reaped before the next run starts. "{copy}" in a command
line stands for one of the folders in BENCH_COPIES, a fresh copy of each
executable, the next one each round, so that both sides run files that
the page cache holds alike.

  paired.py time LABEL ROUNDS RUNS OURS PEER
                                     tovik's command line OURS against the
                                     peer's, in ROUNDS rounds of RUNS runs
  paired.py memory LABEL RUNS OURS PEER REPORT SIZE
                                     peak resident memory of each command,
                                     given SIZE bytes of arguments as the
                                     arguments mode gives them, measured
                                     by GNU time into file REPORT
  paired.py folders LABEL COUNT ROUNDS RUNS OURS OURS_BASE PEER PEER_BASE
                                     four command lines in the same rounds:
                                     the cost of each of COUNT more PATH
                                     folders, OURS - OURS_BASE against
                                     PEER - PEER_BASE, per folder
  paired.py arguments LABEL ROUNDS RUNS SIZE OURS PEER
                                     OURS and PEER each given SIZE bytes
                                     of arguments, 8 or more, and per KiB
                                     what they add to each command run
                                     without them
  paired.py spread LABEL ROWS        the largest cost per KiB of the
                                     argument rows in ROWS against the
                                     smallest, for tovik and the floor
  paired.py table ROWS               the rows as one Markdown table
"""
import ctypes
import os
import shlex
import statistics
import sys
import time


def row(label, ours, peer, ratio, unit):
    print(f"{label}\t{ours}\t{peer}\t{ratio}\t{unit}")


# PR_SET_CHILD_SUBREAPER: the orphans of each run come to this process.
ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)
WARMUP = 3


def copies():
    return os.environ.get("BENCH_COPIES", "").split(":")


def command_line(line, round_number):
    folders = copies()
    copy = folders[round_number % len(folders)]
    return [os.fsencode(word.replace("{copy}", copy)) for word in shlex.split(line)]


def reap_descendants():
    while True:
        try:
            os.waitpid(-1, 0)
        except ChildProcessError:
            return


def run_seconds(command):
    start = time.perf_counter()
    pid = os.posix_spawnp(command[0], command, os.environ)
    _, status = os.waitpid(pid, 0)
    spent = time.perf_counter() - start
    reap_descendants()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        ending = f"signal {-code}" if code < 0 else f"exit code {code}"
        sys.exit(f"{os.fsdecode(command[0])} failed ({ending}), {len(command)} arguments")
    return spent


def timed_rounds(rounds, runs, lines, extra=None):
    """Per round, the median time of each command line, each followed by
    its `extra` arguments, the lines taking turns at going first; and every
    time."""
    extra = extra or [[] for _ in lines]
    medians = [[] for _ in lines]
    every = [[] for _ in lines]
    for round_number in range(rounds):
        commands = [command_line(line, round_number) + more for line, more in zip(lines, extra)]
        turn = round_number % len(lines)
        order = list(range(turn, len(lines))) + list(range(turn))
        for index in order:
            for _ in range(WARMUP):
                run_seconds(commands[index])
        times = [[] for _ in lines]
        for _ in range(runs):
            for index in order:
                times[index].append(run_seconds(commands[index]))
        for index, spent in enumerate(times):
            medians[index].append(statistics.median(spent))
            every[index] += spent
    return medians, every


def time_row(label, rounds, runs, ours_line, peer_line):
    # The ratio of each round's medians is free of the drift between rounds.
    medians, every = timed_rounds(rounds, runs, [ours_line, peer_line])
    ratios = [o / p for o, p in zip(*medians)]
    row(label, statistics.median(every[0]) * 1e3, statistics.median(every[1]) * 1e3,
        statistics.median(ratios), "ms")


def folders_row(label, count, rounds, runs, lines):
    # Per round, the difference of the medians over the added folders. The
    # peer's cost per folder is small against the noise of a whole run, so
    # the ratio is that of the medians over the rounds, not of each round.
    medians, _ = timed_rounds(rounds, runs, lines)
    ours, ours_base, peer, peer_base = medians
    per_ours = [(o - b) / count * 1e6 for o, b in zip(ours, ours_base)]
    per_peer = [(p - b) / count * 1e6 for p, b in zip(peer, peer_base)]
    ours_median, peer_median = statistics.median(per_ours), statistics.median(per_peer)
    row(label, ours_median, peer_median, ours_median / peer_median, "us/folder")


def long_arguments(size):
    """size bytes of arguments with their NULs: 8 of them, or more where
    8 would exceed the 128 KiB that one argument may take; without a
    space, as bytes so that nothing is converted per run."""
    count = max(8, -(-size // 131072))
    return [b"a" * (size // count - 1)] * count if size > 0 else []


def arguments_row(label, rounds, runs, size, ours_line, peer_line):
    # Each command also runs without the arguments in the same rounds: the
    # difference, per KiB, is what the arguments cost, which is the same at
    # every size when that cost is linear.
    arguments = long_arguments(size)
    lines = [ours_line, peer_line, ours_line, peer_line]
    medians, every = timed_rounds(rounds, runs, lines, [arguments, arguments, [], []])
    ours, peer, ours_base, peer_base = medians
    ratios = [o / p for o, p in zip(ours, peer)]
    per_ours = [(o - b) / size * 1024 * 1e6 for o, b in zip(ours, ours_base)]
    per_peer = [(p - b) / size * 1024 * 1e6 for p, b in zip(peer, peer_base)]
    row(label, statistics.median(every[0]) * 1e3, statistics.median(every[1]) * 1e3,
        statistics.median(ratios), "ms")
    ours_median, peer_median = statistics.median(per_ours), statistics.median(per_peer)
    row(f"{label}, per KiB of them", ours_median, peer_median, ours_median / peer_median,
        "us/KiB")


def spread_row(label, rows_file):
    # The largest cost per KiB against the smallest, over the sizes: 1.00
    # for a cost that is the same at every size.
    ours, peer = [], []
    with open(rows_file) as rows:
        for line in rows:
            fields = line.rstrip("\n").split("\t")
            if fields[-1] == "us/KiB":
                ours.append(float(fields[1]))
                peer.append(float(fields[2]))
    if not ours:
        sys.exit(f"{rows_file}: no cost per KiB")
    ours_spread, peer_spread = max(ours) / min(ours), max(peer) / min(peer)
    row(label, ours_spread, peer_spread, ours_spread / peer_spread, "x")


def peak_kib(command, report):
    """Runs `command` to its end under GNU time: its largest resident size
    in KiB, children that it waited for included. GNU time is small, so
    its own pages, which a child has until its exec, hardly count."""
    line = [b"/usr/bin/time", b"-f", b"%M", b"-o", os.fsencode(report)] + command
    run_seconds(line)
    with open(report) as figure:
        return int(figure.read().split()[-1])


def memory_row(label, runs, ours_line, peer_line, report, size):
    arguments = long_arguments(size)
    ours_command = command_line(ours_line, 0) + arguments
    peer_command = command_line(peer_line, 0) + arguments
    ours, peer = [], []
    for _ in range(runs):
        ours.append(peak_kib(ours_command, report))
        peer.append(peak_kib(peer_command, report))
    ratios = [o / p for o, p in zip(ours, peer)]
    row(label, statistics.median(ours), statistics.median(peer), statistics.median(ratios), "KiB")


def show(value, unit):
    figure = float(value)
    if unit == "ms":
        return f"{figure:.2f} ms"
    if unit == "KiB":
        return f"{figure / 1024:.2f} MiB"
    if unit in ("us/folder", "us/KiB"):
        return f"{figure:.2f} {unit}"
    if unit == "x":
        return f"{figure:.2f}"
    return f"{figure:.3f} {unit}"


def table(rows_file):
    print("| comparison | tovik | peer | tovik / peer |")
    print("|---|---:|---:|---:|")
    with open(rows_file) as rows:
        for line in rows:
            label, ours, peer, ratio, unit = line.rstrip("\n").split("\t")
            print(f"| {label} | {show(ours, unit)} | {show(peer, unit)} | {float(ratio):.2f} |")


def main(arguments):
    mode = arguments[0] if arguments else ""
    if mode == "time" and len(arguments) == 6:
        time_row(arguments[1], int(arguments[2]), int(arguments[3]), arguments[4], arguments[5])
    elif mode == "memory" and len(arguments) == 7:
        memory_row(arguments[1], int(arguments[2]), arguments[3], arguments[4], arguments[5],
                   int(arguments[6]))
    elif mode == "folders" and len(arguments) == 10:
        folders_row(arguments[1], int(arguments[2]), int(arguments[3]), int(arguments[4]),
                    arguments[5:])
    elif mode == "arguments" and len(arguments) == 7:
        arguments_row(arguments[1], int(arguments[2]), int(arguments[3]), int(arguments[4]),
                      arguments[5], arguments[6])
    elif mode == "spread" and len(arguments) == 3:
        spread_row(arguments[1], arguments[2])
    elif mode == "table" and len(arguments) == 2:
        table(arguments[1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
