#!/usr/bin/env bash
# Builds the Debian package and the Windows zip, checks the package as a
# distribution would (lintian, failing on any error), unpacks it into a
# root of its own and runs the unpacked command, its opener, its completion
# and its man page there. The system's package database is only read, so an
# installed tovik stays as it was and runs side by side never wait for its
# lock.
set -euo pipefail
cd "$(dirname "$0")/.."

# What the system's package database says of tovik before the checks;
# compared at the end.
installed_tovik() { dpkg-query -W -f='${Status} ${Version}\n' tovik 2>/dev/null || true; }
installed_before=$(installed_tovik)

cmake --preset release >/dev/null
cmake --build --preset release --target tovik
rm -f build/release/tovik_*.deb
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls build/release/tovik_*.deb)
dpkg-deb --info "$deb" | grep -E "Depends|Recommends"
lintian --fail-on error "$deb"
echo "lintian: no errors"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

# The installed layout, file for file.
expected_files="./usr/bin/tovik
./usr/libexec/tovik/tovik-open
./usr/share/bash-completion/completions/tovik
./usr/share/doc/tovik/changelog.Debian.gz
./usr/share/doc/tovik/changelog.gz
./usr/share/doc/tovik/copyright
./usr/share/lintian/overrides/tovik
./usr/share/man/man1/tovik.1.gz"
found_files=$(cd "$root" && find . -type f | LC_ALL=C sort)
if [ "$found_files" != "$expected_files" ]; then
    diff <(echo "$expected_files") <(echo "$found_files") || true
    echo "the package's files differ from the expected layout" >&2
    exit 1
fi
echo "the package holds exactly the expected files"

status=0
"$root/usr/bin/tovik" /wait /b /unix /bin/sh -c 'exit 7' || status=$?
test "$status" = 7
echo "unpacked tovik runs and passes on the exit code"

# The command finds its opener in ../libexec/tovik/ of its own folder: a
# class that names no application is then the opener's answer, not a
# missing helper's.
missing_helper=$(python3 -c "import json, sys; \
print(json.load(open(sys.argv[1]))['system']['1157'].split('%1')[0])" messages/table/0409.json)
answer=$(LC_ALL=C "$root/usr/bin/tovik" /wait /ProgIDOpen tovik-no-such-class /etc/hostname || true)
case $answer in
*"$missing_helper"*)
    echo "the unpacked command does not find its opener: $answer" >&2
    exit 1
    ;;
esac
echo "unpacked tovik finds its opener in /usr/libexec/tovik/"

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

if [ "$(installed_tovik)" != "$installed_before" ]; then
    echo "the installed tovik changed during the checks: $installed_before -> $(installed_tovik)" >&2
    exit 1
fi
echo "the installed tovik is as it was: ${installed_before:-none}"
