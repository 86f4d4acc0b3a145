#!/usr/bin/env bash
# Builds the Debian source package of each of two copies of the tree, in
# different folders, then the binary packages from each source package
# unpacked, and the Windows zip, and compares the bytes; checks the
# packages as a distribution would (lintian, failing on any error or
# warning), unpacks the binary package into a root of its own and runs the
# unpacked command, its opener, its completion and its man page there. The system's package database is only read, so an
# installed tovik stays as it was and runs side by side never wait for its
# lock.
set -euo pipefail
cd "$(dirname "$0")/.."

# What the system's package database says of tovik before the checks;
# compared at the end.
installed_tovik() { dpkg-query -W -f='${Status} ${Version}\n' tovik 2>/dev/null || true; }
installed_before=$(installed_tovik)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A clean copy of the working tree: what a fresh clone of it would hold.
copy_tree() {
    mkdir -p "$1"
    git ls-files -z -co --exclude-standard | tar -c --null --ignore-failed-read -T - 2>/dev/null |
        tar -x -C "$1"
}

# How a distribution's build machine runs a command: in a clean
# environment, without a controlling terminal, a network or standard input.
build_machine() {
    setsid -w unshare --net env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/nonexistent \
        SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" "$@" </dev/null
}

# In the folder of one copy (tree/): the source package made from the copy,
# the binary packages built from that source unpacked (unpacked/) by the
# command that follows the folder, as a build machine gets it, and the
# Windows zip of the copy. dpkg-buildpackage writes the packages into the
# tree's parent, so each copy has a folder of its own.
build_copy() {
    local folder=$1
    shift
    (cd "$folder/tree" && dpkg-buildpackage -us -uc -S && cd .. &&
        "$@" dpkg-source -x tovik_*.dsc unpacked && cd unpacked &&
        "$@" dpkg-buildpackage -us -uc -b && cd ../tree && cmake --preset windows &&
        cmake --build --preset windows --target tovik_zip) >"$folder.log" 2>&1 || {
        cat "$folder.log"
        return 1
    }
}

# Two copies in folders of different lengths and depths, with files of
# different times, build the same bytes, with the time of the last commit.
# (Both build at once: the Windows header's time stamp, the one build time
# they could share, is checked to be 0 by the inspection.) The source
# package keeps the files' times that are older than that, so the second
# unpacked source has older files too. The first builds as root without
# its tests (nocheck); the second as a user that no account names, and
# runs the tests a build machine runs.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
one=$scratch/one
two=$scratch/second/other-folder
builder=59999
copy_tree "$one/tree"
copy_tree "$two/tree"
find "$two/tree" -exec touch -h -d "@$((SOURCE_DATE_EPOCH - 86400))" {} +
chmod a+rx "$scratch" "$scratch/second"
chown "$builder:$builder" "$two"
# Each build is waited for, so that a failed one never leaves the other
# running in a scratch folder that is being removed.
build_copy "$one" build_machine env DEB_BUILD_OPTIONS=nocheck &
first=$!
built=0
build_copy "$two" build_machine setpriv --reuid="$builder" --regid="$builder" --clear-groups \
    env DEB_BUILD_OPTIONS=parallel=$((($(nproc) + 3) / 4)) || built=$?
wait "$first" || built=$?
[ "$built" = 0 ]
# The tests ran in the second build alone, and all passed; the first did
# not even build them (the nocheck profile lacks their dependencies).
if grep -E -e 'tests passed, [0-9]+ tests failed out of' -e '-DBUILD_TESTING=ON' "$one.log"; then
    echo "the build told nocheck built or ran tests" >&2
    exit 1
fi
grep -q -- '-DBUILD_TESTING=OFF' "$one.log"
grep -E '^100% tests passed, 0 tests failed out of [0-9]+$' "$two.log"
for file in unpacked/build/release/tovik unpacked/build/release/tovik-open tovik_*_amd64.deb \
    tovik-dbgsym_*_amd64.deb tree/build/windows/tovik.exe \
    tree/build/windows/tovik-*-windows-x86_64.zip; do
    # shellcheck disable=SC2086 # the package's name is a pattern
    cmp $one/$file $two/$file
    echo "same bytes from both trees: $(basename $one/$file)"
done

# lintian's every word on each file, the pedantic and experimental ones
# and the overridden ones too (a note that it runs as root aside); an error
# or a warning that is not overridden fails the check. (lintian counts an
# overridden warning it shows as a failure, so the verdict is read from
# its words.) Its temporary files go into the scratch folder: it leaves
# some behind.
lint() {
    local words
    mkdir -p "$scratch/lintian-tmp"
    words=$(TMPDIR=$scratch/lintian-tmp lintian --fail-on none --display-info --pedantic --display-experimental \
        --show-overrides "$1" 2>&1) || {
        echo "$words"
        return 1
    }
    words=$(grep -v '^running with root privileges' <<<"$words" || true)
    printf 'lintian %s:\n%s\n' "$(basename "$1")" "${words:-(nothing to say)}"
    ! grep -q '^[EW]: ' <<<"$words"
}
for file in "$one"/tovik_*.dsc "$one"/tovik_*_source.changes "$one"/tovik_*_amd64.deb \
    "$one"/tovik-dbgsym_*_amd64.deb "$one"/tovik_*_amd64.changes; do
    lint "$file"
done
echo "lintian: no errors or warnings"

# The package build's flags, from its log: the distribution's as
# dpkg-buildflags gives them with the options of debian/rules, and nothing
# of CMake's release build or of the project's own hardening over them. A
# plain release build of the same tree keeps the project's.
maint_options=$(sed -n 's/^export DEB_BUILD_MAINT_OPTIONS = //p' debian/rules)
buildflags() {
    (cd "$one/unpacked" && DEB_BUILD_MAINT_OPTIONS=$maint_options dpkg-buildflags --get "$1")
}
echo "the package build's compile and link of tovik:"
grep -e '-o CMakeFiles/tovik.dir/launcher/main.cpp.o ' -e '-o tovik ' "$one.log"
python3 tests/build_flags_check.py distribution "$one.log" \
    "$(buildflags CXXFLAGS) $(buildflags CPPFLAGS)" "$(buildflags LDFLAGS)"
(cd "$one/tree" && cmake --preset release >/dev/null)
python3 tests/build_flags_check.py project \
    <(ninja -C "$one/tree/build/release" -t commands tovik tovik-open)

deb=$(ls "$one"/tovik_*_amd64.deb)
dpkg-deb --field "$deb" Depends Recommends Built-Using
# The statically linked C library (the command's) and C++ runtime (the
# opener's), by their sources.
dpkg-deb --field "$deb" Built-Using | grep -q "gcc-[0-9]* (= .*musl (= "

root=$scratch/root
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

# Which of the distribution's hardening flags take effect, by
# hardening-check. The opener, on glibc, has them all. The command, on
# musl, binds at once and has its relocations read-only; musl's headers
# have no checked functions for a fortify level to choose. hardening-check
# takes a static PIE for a shared library and looks for an imported
# __stack_chk_fail, so those two are read from the binary itself: an
# executable of the PIE kind with no interpreter, and the command's own
# objects that call the stack protector's failure, which musl defines.
# (Its own verdict also counts what this release's flags do not ask for,
# stack clash protection and control flow integrity.)
opener=$(hardening-check "$root/usr/libexec/tovik/tovik-open" || true)
command=$(hardening-check "$root/usr/bin/tovik" || true)
printf '%s\n%s\n' "$opener" "$command"
for feature in "Position Independent Executable: yes" "Stack protected: yes" \
    "Fortify Source functions: yes (some protected functions found)" \
    "Read-only relocations: yes" "Immediate binding: yes"; do
    grep -qxF " $feature" <<<"$opener"
done
for feature in "Fortify Source functions: unknown, no protectable libc functions used" \
    "Read-only relocations: yes" "Immediate binding: yes"; do
    grep -qxF " $feature" <<<"$command"
done
headers=$(readelf -lW "$root/usr/bin/tovik")
dynamic=$(readelf -dW "$root/usr/bin/tovik")
grep -q 'FLAGS_1.*PIE' <<<"$dynamic"
if grep -q INTERP <<<"$headers"; then
    echo "tovik asks for an interpreter: it is not a static PIE" >&2
    exit 1
fi
# The command's own objects that call the stack protector's failure, in
# the package build's tree (musl's library has calls of its own).
objects=0
protected=0
while IFS= read -r -d '' object; do
    objects=$((objects + 1))
    if nm -u "$object" | grep -c ' __stack_chk_fail$' >/dev/null; then
        protected=$((protected + 1))
    fi
done < <(find "$one/unpacked/build/release/CMakeFiles/tovik.dir" -name '*.o' -print0)
[ "$protected" -gt 0 ]
echo "hardening: tovik-open has every flag; tovik is a static PIE with read-only relocations" \
    "and immediate binding, $protected of its $objects objects call the stack protector's" \
    "failure, and no function is fortified (musl has no checked ones)"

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

# The man page is of this version (the changelog's).
version=$(dpkg-deb --field "$deb" Version)
zcat "$root/usr/share/man/man1/tovik.1.gz" | head -n 1 | grep -qF "\"tovik $version\"" || {
    echo "the man page's header does not name tovik $version" >&2
    exit 1
}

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

# The copyright file names every library linked into the command and the
# opener, and refers to the system's copies of the long licences.
copyright=$root/usr/share/doc/tovik/copyright
for text in "the GNU C Library" "the GNU C++ Library" "GCC RUNTIME LIBRARY EXCEPTION" \
    /usr/share/common-licenses/Apache-2.0 /usr/share/common-licenses/LGPL-2.1 \
    /usr/share/common-licenses/GPL-3; do
    grep -qF "$text" "$copyright" || {
        echo "the copyright file does not name $text" >&2
        exit 1
    }
done
echo "the copyright file names the libraries linked into tovik and tovik-open"

# The source's and the package's copyright files read as machine-readable
# ones, by Debian's own reader (the system's Python has it): every licence
# a Files paragraph names has its paragraph, the source is under tovik's
# licence, and each installed binary under those of everything linked into
# it.
/usr/bin/python3 - debian/copyright "$copyright" <<'EOF'
import sys
from debian.copyright import Copyright


def read(path):
    with open(path) as text:
        return Copyright(text, strict=True)


def licences(copyright, path):
    names = copyright.find_files_paragraph(path).license.synopsis.split(" and ")
    given = {paragraph.license.synopsis for paragraph in copyright.all_license_paragraphs()}
    missing = [name for name in names if name not in given]
    assert not missing, f"{path}: no License paragraph for {missing}"
    return set(names)


source, installed = read(sys.argv[1]), read(sys.argv[2])
for copyright in (source, installed):
    assert licences(copyright, "launcher/main.cpp") == {"Apache-2.0"}
compiler = "GPL-3+ with GCC-Runtime-3.1 exception"
linked = {
    "usr/bin/tovik": {"Apache-2.0", "expat", compiler},
    "usr/libexec/tovik/tovik-open": {"Apache-2.0", "LGPL-2.1+", compiler},
}
for binary, expected in linked.items():
    assert licences(installed, binary) == expected, binary
print("both copyright files are machine-readable, each binary under every licence linked into it")
EOF

# The notices name the library of every file each binary was linked from.
needed=$(readelf -d "$one/unpacked/build/release/tovik-open" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
python3 tests/notices_check.py docs/notices tovik "$one/unpacked/build/release/tovik.map"
# shellcheck disable=SC2086 # one argument a shared object
python3 tests/notices_check.py docs/notices tovik-open "$one/unpacked/build/release/tovik-open.map" $needed
python3 tests/notices_check.py docs/notices tovik.exe "$one/tree/build/windows/tovik.map"

# The zip: the command, its README, the licence's whole text and the
# notices of the runtime it carries.
python3 - "$one"/tree/build/windows/tovik-*-windows-x86_64.zip LICENSE <<'EOF'
import pathlib, sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
names = sorted(name.split("/", 1)[1] for name in archive.namelist())
assert names == ["LICENSE.txt", "NOTICES.txt", "README.txt", "tovik.exe"], names
folder = archive.namelist()[0].split("/")[0]
assert archive.read(f"{folder}/LICENSE.txt") == pathlib.Path(sys.argv[2]).read_bytes()
notices = archive.read(f"{folder}/NOTICES.txt").decode()
for text in ("winpthreads", "the mingw-w64 runtime", "GCC RUNTIME LIBRARY EXCEPTION",
             "the GNU C++ Library", "LICENSE.txt"):
    assert text in notices, f"NOTICES.txt does not name {text}"
assert "GNU C Library" not in notices, "NOTICES.txt names the Linux C library"
print("zip:", " ".join(names))
EOF

if [ "$(installed_tovik)" != "$installed_before" ]; then
    echo "the installed tovik changed during the checks: $installed_before -> $(installed_tovik)" >&2
    exit 1
fi
echo "the installed tovik is as it was: ${installed_before:-none}"
