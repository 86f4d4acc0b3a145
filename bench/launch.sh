#!/bin/sh
# Starting a program on the direct route: tovik against starting the same
# program with no launcher and with the smallest ones (env, setsid -w).
# Needs hyperfine and the release build:
#   cmake --preset release && cmake --build --preset release
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
tovik=$repo/build/release/tovik
[ -x "$tovik" ] || { echo "missing $tovik: build the release preset first" >&2; exit 1; }

# A target that begins with '/' is an option: tovik gets the Z:\ form.
true_path=$(readlink -f /bin/true)
true_windows="Z:$(printf '%s' "$true_path" | tr / '\\')"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each pair: tovik's command line, then the one it is measured against.
pair() {
    name=$1
    shift 1
    # hyperfine's warnings about outliers go to a file, shown on failure.
    if ! hyperfine --warmup 20 --min-runs 300 -N --export-json "$work/$name.json" "$@" \
        >/dev/null 2>"$work/$name.log"; then
        cat "$work/$name.log" >&2
        exit 1
    fi
    python3 - "$work/$name.json" "$tovik" "$true_windows" "$true_path" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
def label(command):
    return command.replace(sys.argv[2], "tovik").replace("'" + sys.argv[3] + "'", "true").replace(sys.argv[4], "true")
ours, base = results
# Run i of one command against run i of the other.
ratios = [t / b for t, b in zip(ours["times"], base["times"])]
print(f"{label(ours['command']):28} {ours['mean'] * 1e6:8.0f} us   "
      f"{label(base['command']):18} {base['mean'] * 1e6:8.0f} us   "
      f"ratio median {statistics.median(ratios):.2f}")
PY
}

# hyperfine splits its commands like a shell: the backslashes are quoted.
target="'$true_windows'"
pair bare "$tovik $target" "$true_path"
pair env "$tovik $target" "env $true_path"
pair wait "$tovik /wait /b $target" "setsid -w $true_path"
pair same-group "$tovik /b $target" "env $true_path"
