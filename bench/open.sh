#!/bin/sh
# Opening a document: tovik against xdg-open, with the same handler (the
# probe) made the default for text/plain by a temporary XDG configuration.
# Needs hyperfine, xdg-utils and the release build:
#   cmake --preset release && cmake --build --preset release
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
tovik=$repo/build/release/tovik
probe=$repo/build/release/tests/probe
for tool in "$tovik" "$probe"; do
    [ -x "$tool" ] || { echo "missing $tool: build the release preset first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/applications" "$work/data/mime/packages" "$work/config" "$work/none"
cat >"$work/data/mime/packages/bench.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="text/plain"><glob pattern="*.txt"/></mime-type>
</mime-info>
XML
printf '[Desktop Entry]\nType=Application\nName=probe\nExec=%s %%f\nMimeType=text/plain;\n' \
    "$probe" >"$work/data/applications/tovik-probe.desktop"
printf '[Default Applications]\ntext/plain=tovik-probe.desktop\n' >"$work/config/mimeapps.list"
echo text >"$work/doc.txt"

export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_DATA_DIRS="$work/none" XDG_CONFIG_DIRS="$work/none" XDG_RUNTIME_DIR="$work"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP PATHEXT
update-mime-database "$work/data/mime"
cd "$work"

# xdg-open waits for the handler, so "tovik /wait" is the like-for-like run.
# Without a display xdg-open ignores the desktop's associations: it is given
# one that does not exist, which only that test reads.
hyperfine --warmup 3 -N --export-json "$work/open.json" \
    "$tovik doc.txt" "$tovik /wait doc.txt" "env DISPLAY=:77 xdg-open doc.txt"

python3 - "$work/open.json" "$tovik" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
runs = {r["command"].replace(sys.argv[2], "tovik"): r["times"] for r in results}
base = results[-1]["times"]
for name, times in runs.items():
    if times is base:
        continue
    # Run i of one command against run i of the other.
    ratios = [b / t for t, b in zip(times, base)]
    print(f"{name:22} median {statistics.median(times) * 1000:7.2f} ms, "
          f"xdg-open / it: median {statistics.median(ratios):.2f}x")
print(f"{'xdg-open doc.txt':22} median {statistics.median(base) * 1000:7.2f} ms")
PY
