#!/bin/bash
# The bash completion, run as bash runs it: each line of words completes to what follows it.
# completion.sh COMPLETION_SCRIPT MODHOST_FOLDER. Exit 77: bash-completion is missing (skipped).
set -u
framework=/usr/share/bash-completion/bash_completion
[ -r "$framework" ] || exit 77
source "$framework"
source "$1"
PATH=$(cd "$2" && pwd):$PATH
# Away from the source tree, whose folders would be offered beside module names.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _modhost
    echo "${COMPREPLY[*]}"
}

failed=0
expect() {  # expect "WANTED" WORDS...
    local wanted=$1
    shift
    local got
    got=$(complete_words "$@")
    if [ "$got" != "$wanted" ]; then
        echo "completing '$*': got '$got', wanted '$wanted'"
        failed=1
    fi
}

expect "render" modhost ren
expect "flac" modhost render p.json -t f
expect "16" modhost render p.json --bits 1
expect "mod_osc" modhost info mod
expect "entry-points" modhost validate --check ent
expect "1 2 3" modhost validate --level ""
expect "--no-clobber" modhost render p.json --no
expect "--json" modhost list --j
expect "" modhost render p.json --seconds ""
expect "wav flac aiff w64 au raw" modhost render p.json -o - --type ""
exit $failed
