#!/usr/bin/env bash
# Fails when the armed-answer hook is asked outside a stand-in: every use of C_TArmedAnswers
# in the product sources must sit in a function body that carries TSTANDIN (a body whose
# subsystem is not built yet). Real code takes its test answers through typed seams.
# Bodies are the tree's own layout: a signature, then "{" and "}" at the start of a line.
# Reads the sources only; nothing is built. With a folder, checks that tree instead; with
# "--no-pending" after it, no file is pending.
set -euo pipefail

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

found="$(
    { grep -rl --include='*.cpp' --include='*.h' 'C_TArmedAnswers' plateform 2>/dev/null || true; } |
        { grep -v -E '/c_tarmedanswers\.h$' || true; } |
        sort |
        while read -r file; do
            awk -v file="$file" '
                /^\{/ { inBody = 1; standin = 0; n = 0; next }
                /^\}/ {
                    if (!standin) for (i = 0; i < n; i++) print uses[i]
                    inBody = 0; n = 0; next
                }
                /^[[:space:]]*TSTANDIN\(/ { if (inBody) standin = 1 }
                /C_TArmedAnswers/ {
                    if (inBody) uses[n++] = file ":" FNR
                    else print file ":" FNR
                }
            ' "$file"
        done
)"

# Real bodies that still answer through the hook, by file: each goes behind a typed seam, and
# the list only shrinks (a file listed here that no longer asks fails the check too).
pending="
plateform/client/network/c_tnolube_account.cpp
"
[ "${2:-}" = "--no-pending" ] && pending=""

status=0
outside="$(echo "$found" | awk -F: -v pending="$pending" '
    BEGIN { n = split(pending, list, "\n"); for (i = 1; i <= n; i++) if (list[i] != "") known[list[i]] = 1 }
    $0 != "" && !($1 in known)')"
if [ -n "$outside" ]; then
    echo "The armed-answer hook is asked outside a TSTANDIN body:"
    echo "$outside"
    status=1
fi
for file in $pending; do
    if ! echo "$found" | grep -q "^$file:"; then
        echo "$file no longer asks the hook outside a stand-in: take it off the pending list."
        status=1
    fi
done
[ "$status" = 0 ] && echo "The armed-answer hook is asked in stand-in bodies only (and in the pending files)."
exit "$status"
