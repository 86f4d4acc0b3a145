# bash completion for tovik.
#
# The words are read as tovik reads them: options come first and end at the
# first word that is not one (the target), or with the option that names the
# target itself (/unix, /exec, /ProgIDOpen); every word after the target
# belongs to the program and is completed as a file name. Options are not
# case-sensitive, and every word beginning with "/d" is the directory option
# (its value may follow at once, as in /d/tmp). Each word is read as the
# argument the shell hands on, without its quotes.

_tovik_options=(/d /b /i /min /max /low /belownormal /normal /abovenormal /high
    /realtime /node /affinity /machine /wait /w /unix /exec /ProgIDOpen '/?')

# The names of the desktop's application entries, for /ProgIDOpen.
_tovik_applications() {
    local IFS=: dir entry
    for dir in "${XDG_DATA_HOME:-$HOME/.local/share}" ${XDG_DATA_DIRS:-/usr/local/share:/usr/share}; do
        for entry in "$dir"/applications/*.desktop; do
            [[ -e $entry ]] && entry=${entry##*/} && printf '%s\n' "${entry%.desktop}"
        done
    done
}

# The argument that the typed word $1 gives the command: its quotes taken
# off and its backslash escapes undone, as the shell does; nothing in it is
# expanded or run.
_tovik_argument() {
    local word=$1 argument='' quote='' i=0 unit
    while ((i < ${#word})); do
        unit=${word:i:1}
        if [[ $quote == "'" ]]; then
            [[ $unit == "'" ]] && quote='' || argument+=$unit
        elif [[ $unit == "\\" ]]; then
            i=$((i + 1))
            # Within double quotes only $ ` " \ are escaped.
            [[ $quote == '"' && ${word:i:1} != [\$\`\"\\] ]] && argument+="\\"
            argument+=${word:i:1}
        elif [[ $unit == '"' ]]; then
            [[ $quote == '"' ]] && quote='' || quote='"'
        elif [[ $unit == "'" && -z $quote ]]; then
            quote="'"
        else
            argument+=$unit
        fi
        i=$((i + 1))
    done
    printf '%s' "$argument"
}

# What the word at index $1 is, given the words before it: "option", the
# option whose value it is ("/machine", ...), "target" or "document" (after
# a class), or "argument" once the target has been given. The title is the
# first argument that begins with a double quote or is empty, however the
# shell's quotes wrote it.
_tovik_word_kind() {
    local i=1 word kind=option titled=''
    while ((i < $1)); do
        word=$(_tovik_argument "${COMP_WORDS[i]}")
        word=${word,,}
        case $kind in
        argument) ;;
        target | document) kind=argument ;;
        /progidopen) kind=document ;;
        /d | /node | /affinity | /machine) kind=option ;;
        /unix) kind=argument ;;
        option)
            if [[ -z $titled && ($word == \"* || -z $word) ]]; then
                titled=yes
            else
                case $word in
                /d) kind=/d ;;
                /node | /affinity | /machine | /progidopen) kind=$word ;;
                /unix) kind=/unix ;;
                /exec) kind=target ;;
                /*) ;;
                *) kind=argument ;;
                esac
            fi
            ;;
        esac
        ((i++))
    done
    printf '%s\n' "$kind"
}

# The options that begin with the word, in any letter case.
_tovik_matching_options() {
    local option
    for option in "${_tovik_options[@]}"; do
        [[ ${option,,} == "${1,,}"* ]] && printf '%s\n' "$option"
    done
}

_tovik() {
    local cur=${COMP_WORDS[COMP_CWORD]} kind
    kind=$(_tovik_word_kind "$COMP_CWORD")
    COMPREPLY=()
    case $kind in
    /d)
        compopt -o filenames
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        ;;
    /machine)
        mapfile -t COMPREPLY < <(compgen -W "x86 amd64 arm arm64" -- "${cur,,}")
        ;;
    /node | /affinity) ;;
    /progidopen)
        mapfile -t COMPREPLY < <(compgen -W "$(_tovik_applications)" -- "$cur")
        ;;
    /unix | document | argument)
        compopt -o filenames
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        ;;
    target)
        compopt -o filenames
        mapfile -t COMPREPLY < <(compgen -c -- "$cur"; compgen -f -- "$cur")
        ;;
    option)
        if [[ $cur == /[dD]?* ]]; then
            # The directory glued to the option.
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -d -P "${cur:0:2}" -- "${cur:2}")
        elif [[ $cur == /* ]]; then
            mapfile -t COMPREPLY < <(_tovik_matching_options "$cur")
        else
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -c -- "$cur"; compgen -f -- "$cur")
        fi
        ;;
    esac
}

complete -F _tovik tovik
