#!/usr/bin/env bash
# Completes command lines with the bash completion of tovik (the file given
# as $1) in a scratch folder, and compares the offered words with what each
# line expects.
set -euo pipefail
completion=$(realpath "$1")
# The options of the usage text, and /w, which it does not list.
usage=$(dirname "$0")/../../messages/table/0409.json
every_option=$({
    python3 -c "import json, sys; print(*(line.split()[0] for line in \
        json.load(open(sys.argv[1]))['messages']['101'] if line.startswith('/')), sep='\n')" \
        "$usage"
    echo /w
} | sort | paste -sd ' ')

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
here=$scratch/here
mkdir -p "$here/alpha" "$here/beta" "$scratch/bin" "$scratch/data/applications"
touch "$here/apple.txt" "$here/zzdoc.txt" "$scratch/data/applications/viewer.desktop"
printf '#!/bin/sh\n' >"$scratch/bin/zzcmd"
chmod +x "$scratch/bin/zzcmd"
cd "$here"
export XDG_DATA_HOME=$scratch/data XDG_DATA_DIRS=$scratch/none

# shellcheck source=/dev/null
source "$completion"
# Has a meaning only while bash itself is completing.
compopt() { :; }

failures=0
# check EXPECTED WORD...: completing the last WORD of "tovik WORD..." offers
# EXPECTED, sorted and separated by spaces. The only program on PATH is zzcmd.
check() {
    local expected=$1 got
    shift
    COMP_WORDS=(tovik "$@")
    COMP_CWORD=$#
    PATH=$scratch/bin _tovik
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ')
    if [[ $got != "$expected" ]]; then
        echo "FAILED: tovik $*: offered '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

check "$every_option"                       /
check "/machine /max"                       /ma
check "/machine /max"                       /MA
check "/abovenormal /affinity"              /a
check "amd64 arm arm64 x86"                 /machine ''
check "arm arm64"                           /Machine AR
check ""                                    /node ''
check "alpha beta"                          /d ''
check "/dalpha"                             /da
check "/Dbeta"                              /Db
check "/wait"                               /b "'\"title\"'" /wai
check "/wait"                               "'\"t\"'" /wai
check "/wait"                               "''" /wai
check "/wait"                               '""' /wai
check "/wait"                               '"\"t\""' /wai
check "/wait"                               '\"t\"' /wai
check "/wait"                               "'\"'t" /wai
check "/wait"                               '""' /b /wai
check "alpha apple.txt"                     '"title"' a
check "alpha apple.txt"                     "''" "''" a
check "alpha apple.txt"                     "'/b'" "'x'" a
check "/wait"                               /d /min /wai
check "alpha apple.txt"                     /unix a
check "alpha apple.txt"                     /unix "$here/zzdoc.txt" a
check "viewer"                              /ProgIDOpen v
check "alpha apple.txt"                     /ProgIDOpen viewer a
check "zzcmd zzdoc.txt"                     zz
check "zzcmd zzdoc.txt"                     /wait /exec zz
check "alpha apple.txt"                     /wait zzcmd a
check "$here/alpha $here/apple.txt"         zzcmd /b "$here/a"

if ((failures > 0)); then
    exit 1
fi
echo "bash completion: every case passed"
