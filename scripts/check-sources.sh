#!/usr/bin/env bash
# Fails when the sources under plateform/ hold a number where a name belongs, or reach past an
# interface to the class behind it. Reads the sources only; nothing is built.
#
#   check-sources.sh [group...]    groups: literals, options, casts (default: all three)
#
# literals  connection statuses written as numbers (SetStatus(<digit>)), and "case <number>:"
#           outside the codec and format files listed below
# options   numbered options written as numbers (ConfOption(<digit>)), and the option-number
#           cases of the option store (manager/c_tmain_conf.cpp)
# casts     dynamic_cast to C_TProcotolServerManager, and casts to the concrete item and
#           resource managers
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

# Lines of the sources under plateform/ that match the extended regex, outside the paths given
# after it (as git pathspecs).
find_lines() {
    local pattern="$1"
    shift
    local excludes=()
    for path in "$@"; do excludes+=(":(exclude)$path"); done
    if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
        git grep -nE "$pattern" -- plateform "${excludes[@]}" || true
        return
    fi
    # Not a git checkout: every source file.
    local lines
    lines="$(grep -rnE --include='*.cpp' --include='*.h' "$pattern" plateform || true)"
    for path in "$@"; do lines="$(echo "$lines" | grep -vF "$path:" || true)"; done
    echo "$lines"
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

check_options() {
    rule "a numbered option written as a number (use TConfOption)" \
        "$(find_lines 'ConfOption\([0-9]')"
    rule "an option number as a case label in the option store (use TConfOption)" \
        "$(find_lines 'case [0-9]+:' | grep -F "$option_store:" || true)"
}

check_casts() {
    rule "a cast past I_TServersManager to C_TProcotolServerManager" \
        "$(find_lines 'dynamic_cast<C_TProcotolServerManager')"
    rule "a cast to the concrete item or resource manager (use their interfaces)" \
        "$(find_lines '_cast<(const )?C_T(Item|Resource)Manager([^A-Za-z0-9_]|$)')"
}

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(literals options casts)
for group in "${groups[@]}"; do
    case "$group" in
    literals) check_literals ;;
    options) check_options ;;
    casts) check_casts ;;
    *)
        echo "unknown group: $group (literals, options, casts)" >&2
        exit 2
        ;;
    esac
done

if [ "$failed" -ne 0 ]; then
    echo "check-sources: FAILED (${groups[*]})"
    exit 1
fi
echo "check-sources: OK (${groups[*]})"
