#!/usr/bin/env python3
"""Figures for the benchmarks, one row per comparison of tovik with a peer.

A row is a tab-separated line: comparison, tovik's median, the peer's
median, the paired ratio (tovik / peer) and the unit.

  paired.py time LABEL OURS JSON...  rounds of hyperfine, each with tovik's
                                     command line OURS and the peer's
  paired.py memory LABEL RUNS OURS PEER REPORT SIZE
                                     peak resident memory of each command,
                                     given SIZE bytes of arguments as the
                                     arguments mode gives them, measured
                                     by GNU time into file REPORT
  paired.py folders LABEL COUNT OURS OURS_BASE PEER PEER_BASE JSON...
                                     rounds of hyperfine with four command
                                     lines: the cost of each of COUNT more
                                     PATH folders, OURS - OURS_BASE against
                                     PEER - PEER_BASE, per folder
  paired.py arguments LABEL ROUNDS RUNS SIZE OURS PEER
                                     OURS and PEER each given SIZE bytes
                                     of arguments, 8 or more, timed here in
                                     ROUNDS rounds of RUNS runs (the command
                                     line is too long for hyperfine), and
                                     per KiB what they add to each command
                                     run without them
  paired.py spread LABEL ROWS        the largest cost per KiB of the
                                     argument rows in ROWS against the
                                     smallest, for tovik and the floor
  paired.py table ROWS               the rows as one Markdown table
"""
import json
import os
import shlex
import statistics
import sys
import time


def row(label, ours, peer, ratio, unit):
    print(f"{label}\t{ours}\t{peer}\t{ratio}\t{unit}")


def time_row(label, ours_command, files):
    # Each round ran both commands back to back: the ratio of a round's
    # medians is free of the drift between rounds.
    ours, peer, ratios = [], [], []
    for name in files:
        with open(name) as results:
            pair = json.load(results)["results"]
        mine = [r["times"] for r in pair if r["command"] == ours_command]
        theirs = [r["times"] for r in pair if r["command"] != ours_command]
        if len(mine) != 1 or len(theirs) != 1:
            sys.exit(f"{name}: no single run of {ours_command}")
        ours += mine[0]
        peer += theirs[0]
        ratios.append(statistics.median(mine[0]) / statistics.median(theirs[0]))
    row(label, statistics.median(ours) * 1e3, statistics.median(peer) * 1e3,
        statistics.median(ratios), "ms")


def folders_row(label, count, ours, ours_base, peer, peer_base, files):
    # Per round, the difference of the medians over the added folders. The
    # peer's cost per folder is small against the noise of a whole run, so
    # the ratio is that of the medians over the rounds, not of each round.
    per_ours, per_peer = [], []
    for name in files:
        with open(name) as results:
            medians = {r["command"]: statistics.median(r["times"])
                       for r in json.load(results)["results"]}
        mine = (medians[ours] - medians[ours_base]) / count * 1e6
        theirs = (medians[peer] - medians[peer_base]) / count * 1e6
        per_ours.append(mine)
        per_peer.append(theirs)
    ours_median, peer_median = statistics.median(per_ours), statistics.median(per_peer)
    row(label, ours_median, peer_median, ours_median / peer_median, "us/folder")


def spawn_seconds(command):
    start = time.perf_counter()
    pid = os.posix_spawnp(command[0], command, os.environ)
    _, status = os.waitpid(pid, 0)
    spent = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed")
    return spent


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
    ours_base = [os.fsencode(word) for word in shlex.split(ours_line)]
    peer_base = [os.fsencode(word) for word in shlex.split(peer_line)]
    ours, peer = ours_base + arguments, peer_base + arguments
    commands = [ours, peer, ours_base, peer_base]
    every = {id(command): [] for command in commands}
    ratios, per_ours, per_peer = [], [], []
    for round_number in range(rounds):
        # The commands take turns at going first, as in the hyperfine rounds.
        turn = round_number % len(commands)
        order = commands[turn:] + commands[:turn]
        times = {id(command): [] for command in commands}
        for _ in range(runs):
            for command in order:
                times[id(command)].append(spawn_seconds(command))
        medians = {key: statistics.median(spent) for key, spent in times.items()}
        for key, spent in times.items():
            every[key] += spent
        ratios.append(medians[id(ours)] / medians[id(peer)])
        per_ours.append((medians[id(ours)] - medians[id(ours_base)]) / size * 1024 * 1e6)
        per_peer.append((medians[id(peer)] - medians[id(peer_base)]) / size * 1024 * 1e6)
    row(label, statistics.median(every[id(ours)]) * 1e3, statistics.median(every[id(peer)]) * 1e3,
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
    pid = os.posix_spawnp(line[0], line, os.environ)
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{os.fsdecode(command[0])} failed")
    with open(report) as figure:
        return int(figure.read().split()[-1])


def memory_row(label, runs, ours_line, peer_line, report, size):
    arguments = long_arguments(size)
    ours_command = [os.fsencode(word) for word in shlex.split(ours_line)] + arguments
    peer_command = [os.fsencode(word) for word in shlex.split(peer_line)] + arguments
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
    if mode == "time" and len(arguments) >= 4:
        time_row(arguments[1], arguments[2], arguments[3:])
    elif mode == "memory" and len(arguments) == 7:
        memory_row(arguments[1], int(arguments[2]), arguments[3], arguments[4], arguments[5],
                   int(arguments[6]))
    elif mode == "folders" and len(arguments) >= 8:
        folders_row(arguments[1], int(arguments[2]), *arguments[3:7], arguments[7:])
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
