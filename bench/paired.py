#!/usr/bin/env python3
"""Figures for the benchmarks, one row per comparison of tovik with a peer.

A row is a tab-separated line: comparison, tovik's median, the peer's
median, the paired ratio (tovik / peer) and the unit.

  paired.py time LABEL OURS JSON...  rounds of hyperfine, each with tovik's
                                     command line OURS and the peer's
  paired.py memory LABEL RUNS OURS PEER REPORT
                                     peak resident memory of each command,
                                     measured by GNU time into file REPORT
  paired.py table ROWS               the rows as one Markdown table
"""
import json
import os
import shlex
import statistics
import sys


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


def peak_kib(command, report):
    """Runs `command` to its end under GNU time: its largest resident size
    in KiB, children that it waited for included. GNU time is small, so
    its own pages, which a child has until its exec, hardly count."""
    line = ["/usr/bin/time", "-f", "%M", "-o", report] + command
    pid = os.posix_spawnp(line[0], line, os.environ)
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{shlex.join(command)} failed")
    with open(report) as figure:
        return int(figure.read().split()[-1])


def memory_row(label, runs, ours_line, peer_line, report):
    ours_command, peer_command = shlex.split(ours_line), shlex.split(peer_line)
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
    elif mode == "memory" and len(arguments) == 6:
        memory_row(arguments[1], int(arguments[2]), arguments[3], arguments[4], arguments[5])
    elif mode == "table" and len(arguments) == 2:
        table(arguments[1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
