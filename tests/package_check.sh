#!/usr/bin/env bash
# Builds the Debian package and the Windows zip, installs the package and
# runs the installed command. As root the package is really installed (and
# removed again); otherwise it is unpacked into a scratch directory.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release --target tovik
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls build/release/tovik_*.deb)
dpkg-deb --info "$deb" | grep -E "Depends|Recommends"

if [ "$(id -u)" = 0 ]; then
    dpkg -i "$deb" >/dev/null
    trap 'dpkg -r tovik >/dev/null' EXIT
    root=
else
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb -x "$deb" "$root"
fi
test -f "$root/usr/share/man/man1/tovik.1.gz" || test -f "$root/usr/share/man/man1/tovik.1"
status=0
"$root/usr/bin/tovik" /wait /b /unix /bin/sh -c 'exit 7' || status=$?
test "$status" = 7
echo "installed tovik runs and passes on the exit code"

cmake --build --preset windows >/dev/null
(cd build/windows && cpack -G ZIP >/dev/null)
python3 -c "import sys, zipfile; names = zipfile.ZipFile(sys.argv[1]).namelist(); \
assert any(n.endswith('bin/tovik.exe') for n in names), names; print('zip:', names)" \
    build/windows/tovik-*.zip
