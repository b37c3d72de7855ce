#!/usr/bin/env bash
# Fails when the sources under plateform/ hold a number where a name belongs. Reads the
# sources only; nothing is built. (The casts past interfaces are held by the program test
# tests/program/test_interfacecasts.cpp, which also reads casts written over two lines.)
#
#   check-sources.sh [group...]    groups: literals, numbering (default: both)
#
# literals  connection statuses written as numbers (SetStatus(<digit>)), and "case <number>:"
#           outside the codec and format files listed below
# numbering a number where its numbering lists the code by name: an option number at a
#           configuration call or key, a number in the option store's switches
#           (manager/c_tmain_conf.cpp), a flag bit, property id or event type at a call, or a
#           number in a script constant row of a numbering with its own list (flags,
#           properties, options, events)
set -euo pipefail

# QELLAN_CHECK_ROOT names another tree to check (the check's own test plants faults in one).
root="${QELLAN_CHECK_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

# Files whose "case <number>:" reads numbers off the wire or out of a file format, each with
# its reason.
allowed_cases=(
    # the frame scrambler's variant, the low bits of a frame's header byte
    plateform/client/utils/c_tcryptoxor32.cpp
)
option_store=plateform/client/manager/c_tmain_conf.cpp

# Lines of the sources under plateform/ that match the extended regex, outside the files given
# after it.
find_lines() {
    local pattern="$1"
    shift
    # Every source file, tracked or not yet.
    local lines
    lines="$(grep -rnE --include='*.cpp' --include='*.h' "$pattern" plateform || true)"
    for path in "$@"; do lines="$(echo "$lines" | grep -vF "$path:" || true)"; done
    echo "$lines" | sed '/^$/d'
}
failed=0
# One rule: its description, then the lines found; a rule with lines fails the check.
rule() {
    local what="$1" found="$2"
    [ -z "$found" ] && return 0
    echo "$what:"
    echo "$found" | sed 's/^/  /'
    failed=1
}

check_literals() {
    rule "a connection status written as a number (use TConnectionStatus)" \
        "$(find_lines 'SetStatus\([0-9]')"
    rule "a case label that is a number outside the codec and format files (name the code)" \
        "$(find_lines 'case [0-9]+:' "${allowed_cases[@]}" "$option_store")"
}

# Lines under one path (a folder or a file) that match the extended regex, comments left out:
# a comment may name a key by its number.
find_in() {
    local pattern="$1" where="$2"
    [ -e "$where" ] || return 0
    grep -rHn --include='*.cpp' --include='*.h' -E "$pattern" "$where" | grep -v -E '^[^:]+:[0-9]+:[[:space:]]*//' || true
}
# pattern, then the path it is looked for in
numbering_checks=(
    'ConfOption\([0-9]'                                           plateform
    'MakeConfKey\([0-9]'                                          plateform
    '"#[0-9]+#"'                                                  plateform
    'case [0-9]+:'                                                "$option_store"
    '(Get|Set|Read|Write|Has)Flag\([0-9]'                         plateform
    'Property(ByID)?\([0-9]'                                      plateform
    'TEvent [A-Za-z_]+\([1-9]'                                    plateform
    '\{"(FLAG_|PROPERTY_|TCONF_|Event)[A-Za-z0-9_]*", *-?[0-9]'   plateform/client/olk/c_tluabridge_constants.cpp
)
check_numbering() {
    local found="" i
    for ((i = 0; i < ${#numbering_checks[@]}; i += 2)); do
        found+="$(find_in "${numbering_checks[i]}" "${numbering_checks[i + 1]}")"$'\n'
    done
    rule "a number where its numbering has a name (TConfOption, C_TItem's flags, the property ids, TScriptEvent)" \
        "$(echo "$found" | sed '/^$/d')"
}
groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(literals numbering)
for group in "${groups[@]}"; do
    case "$group" in
    literals) check_literals ;;
    numbering) check_numbering ;;
    *)
        echo "unknown group: $group (literals, numbering)" >&2
        exit 2
        ;;
    esac
done

if [ "$failed" -ne 0 ]; then
    echo "check-sources: FAILED (${groups[*]})"
    exit 1
fi
echo "check-sources: OK (${groups[*]})"
