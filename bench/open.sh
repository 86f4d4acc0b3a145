#!/bin/sh
# Opening a document: tovik against xdg-open, with the same handler (the
# probe) made the default for text/plain by a temporary XDG configuration.
# The labels are Markdown: their backquotes are not command substitutions.
# shellcheck disable=SC2016
set -eu
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

# The desktop configuration that both openers read, in the scratch folder.
open_setup() {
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
    echo text >doc.txt
    export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
    export XDG_DATA_DIRS="$work/none" XDG_CONFIG_DIRS="$work/none" XDG_RUNTIME_DIR="$work"
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP PATHEXT
    update-mime-database "$work/data/mime"
}

# Fails unless `command` ran the probe on doc.txt.
check_handler() {
    rm -f "$work/report"
    env PATH="$run_path" PROBE_REPORT="$work/report" "$@" >/dev/null
    # Without /wait the handler may still be running.
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        [ -s "$work/report" ] && return 0
        sleep 0.1
    done
    echo "bench: $* did not start the probe" >&2
    exit 1
}

# Without a display xdg-open ignores the desktop's associations: it is given
# one that does not exist, which only that command reads. xdg-open waits for
# the handler, so "tovik /wait" is the like-for-like run.
open_comparisons() (
    open_setup
    peer="env DISPLAY=:77 xdg-open doc.txt"
    check_handler "$real_tovik" /wait doc.txt
    check_handler env DISPLAY=:77 xdg-open doc.txt
    compare '`tovik doc.txt` vs `xdg-open doc.txt`' "$tovik doc.txt" "$peer" 10
    compare '`tovik /wait doc.txt` vs `xdg-open doc.txt`' "$tovik /wait doc.txt" "$peer" 10
)

if [ "${0##*/}" = open.sh ]; then
    bench_alone open_comparisons
fi
