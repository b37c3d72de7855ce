#!/usr/bin/env bash
# Fails when the armed-answer hook is asked outside a stand-in: every use of C_TArmedAnswers
# in the product sources must sit in a function body that carries TSTANDIN (a body whose
# subsystem is not built yet). Real code takes its test answers through typed seams.
# Bodies are the tree's own layout: a signature, then "{" and "}" at the start of a line.
# Reads the sources only; nothing is built. With a folder, checks that tree instead.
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

if [ -n "$found" ]; then
    echo "The armed-answer hook is asked outside a TSTANDIN body:"
    echo "$found"
    exit 1
fi
echo "The armed-answer hook is asked in stand-in bodies only."
