#!/usr/bin/env bash
# Checks that tests/support/README.md lists every file of tests/support, and no file that is
# not there. Reads the folder and the index only.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
support="$root/tests/support"
index="$support/README.md"

# The index names files in backquotes in the first column of its tables.
listed="$(grep -E '^\| `' "$index" | cut -d'|' -f2 | grep -oE '`[^`]+`' | tr -d '`' | sort -u)"
present="$(cd "$support" && ls -1 | grep -vx 'README.md' | sort)"

missing="$(comm -13 <(echo "$listed") <(echo "$present"))"
stale="$(comm -23 <(echo "$listed") <(echo "$present"))"
status=0
if [ -n "$missing" ]; then
    echo "tests/support/README.md does not list:"
    echo "$missing" | sed 's/^/  /'
    status=1
fi
if [ -n "$stale" ]; then
    echo "tests/support/README.md lists files that are not there:"
    echo "$stale" | sed 's/^/  /'
    status=1
fi
[ "$status" -eq 0 ] && echo "tests/support/README.md lists all $(echo "$present" | wc -l) files."
exit "$status"
