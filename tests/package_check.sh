#!/usr/bin/env bash
# Builds the Debian package and the Windows zip, checks the package as a
# distribution would (lintian, failing on any error), installs it and runs
# the installed command, its completion and its man page. As root the
# package is really installed (and removed again); otherwise it is unpacked
# into a scratch directory.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release --target tovik
rm -f build/release/tovik_*.deb
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls build/release/tovik_*.deb)
dpkg-deb --info "$deb" | grep -E "Depends|Recommends"
lintian --fail-on error "$deb"
echo "lintian: no errors"

if [ "$(id -u)" = 0 ]; then
    dpkg -i "$deb" >/dev/null
    trap 'dpkg -r tovik >/dev/null' EXIT
    root=
else
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb -x "$deb" "$root"
fi
status=0
"$root/usr/bin/tovik" /wait /b /unix /bin/sh -c 'exit 7' || status=$?
test "$status" = 7
echo "installed tovik runs and passes on the exit code"

tests/completion/completion_test.sh "$root/usr/share/bash-completion/completions/tovik"

# Every option of the usage text has an entry in the man page.
python3 - "$root/usr/share/man/man1/tovik.1.gz" messages/table/0409.json <<'EOF'
import gzip, json, re, sys
with gzip.open(sys.argv[1], "rt") as manual:
    lines = manual.read().splitlines()
entries = [tag for mark, tag in zip(lines, lines[1:]) if mark == ".TP"]
usage = json.load(open(sys.argv[2]))["messages"]["101"]
for option in [line.split()[0] for line in usage if line.startswith("/")]:
    word = re.compile(r'(^|[ "])' + re.escape(option) + r'($|[ "\\])', re.IGNORECASE)
    if not any(word.search(entry) for entry in entries):
        sys.exit(f"the man page has no entry for {option}")
print("the man page has an entry for every option of the usage text")
EOF

cmake --build --preset windows >/dev/null
(cd build/windows && cpack -G ZIP >/dev/null)
python3 -c "import sys, zipfile; names = zipfile.ZipFile(sys.argv[1]).namelist(); \
assert any(n.endswith('bin/tovik.exe') for n in names), names; print('zip:', names)" \
    build/windows/tovik-*.zip
