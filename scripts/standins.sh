#!/usr/bin/env bash
# Lists the stand-ins still in the tree: every body marked with TSTANDIN (an operation whose
# subsystem is not built yet), one line per operation as file:line, then the count per class;
# then every row of the script globals' registry without a body (such a global checks its
# argument count and answers no results), as file:line and name, with the count.
# Reads the sources only; nothing is built.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# The operation is the entry's leading "Class::Method"; the entry may start on the line after
# the marker.
list="$(
    grep -rn --include='*.cpp' --include='*.h' -A1 -E '^[[:space:]]*TSTANDIN\(' plateform launcher filepicker |
        awk '
            function operation(text) {
                if (!match(text, /"[A-Za-z_][A-Za-z0-9_]*::~?[A-Za-z_][A-Za-z0-9_]*/)) return ""
                return substr(text, RSTART + 1, RLENGTH - 1)
            }
            /^--$/ { next }
            match($0, /^[^:]+:[0-9]+:/) {
                where = substr($0, 1, RLENGTH - 1)
                op = operation(substr($0, RLENGTH + 1))
                pending = op == "" ? where : ""
                if (op != "") print where " " op
                next
            }
            pending != "" {
                op = operation($0)
                print pending " " (op == "" ? "?" : op)
                pending = ""
            }
        ' | sort -t: -k1,1 -k2,2n
)"

if [ -z "$list" ]; then
    echo "No stand-ins left."
else
    echo "$list"
    echo
    echo "Stand-in operations per class:"
    echo "$list" | awk '{ split($2, part, "::"); count[part[1]]++ } END { for (c in count) printf "  %-28s %d\n", c, count[c] }' |
        sort
    echo "$list" | awk '{ split($2, part, "::"); seen[part[1]] = 1; n++ } END { printf "%d stand-in operations in %d classes.\n", n, length(seen) }'
fi

# The registry's rows: {"Name", "log name", count, call line, body}; a body of nullptr is none.
registry=plateform/client/olk/c_tluabridge_registry.cpp
echo
echo "Script globals without a body:"
awk -v file="$registry" '
    /^[[:space:]]*\{"[A-Za-z_][A-Za-z0-9_]*", / {
        rows++
        if ($0 ~ /, nullptr\},[[:space:]]*$/) {
            match($0, /"[A-Za-z_][A-Za-z0-9_]*"/)
            printf "%s:%d %s\n", file, NR, substr($0, RSTART + 1, RLENGTH - 2)
            empty++
        }
    }
    END { printf "%d of %d script global rows have no body.\n", empty, rows }
' "$registry"
