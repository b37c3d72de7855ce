#!/usr/bin/env bash
# Prints which folder of plateform/client includes which, with counts, and fails when a folder
# of the bottom layer includes a header of any other folder. Reads the sources only.
#
# The layering, from what the tree holds:
#   bottom:  utils/ (log, clock, files, ciphers), platform/ (the operating system's seams) and
#            global/ (the codec and its messages). They include one another (the codec logs
#            and ciphers, the log writer names the codec's probe record, the instance channel
#            reads protocol fields, the system helpers use the seams) and nothing else.
#   above:   every other folder. Those include one another freely (the controller reaches every
#            manager and every manager reaches the controller), so no order among them is held.
# What a bottom folder needs from above comes through a seam it declares and the layer above
# installs (the log's host and engine watchdog, the path manager's options, the codec's item
# maker).
#
# Includes are written without folders ("c_tmain.h"); a name is the header of the folder that
# holds it, the including folder first. Headers that no folder holds (Qt, WebRTC, generated) do
# not count.
#
# Usage: scripts/deps-matrix.sh [client-folder]   (default: plateform/client of this tree)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
client="${1:-$root/plateform/client}"

exec python3 - "$client" <<'EOF'
import os
import re
import sys

client = sys.argv[1]
bottom = {"utils", "platform", "global"}
folders = sorted(d for d in os.listdir(client) if os.path.isdir(os.path.join(client, d)))

def sources(folder):
    for path, _, files in os.walk(os.path.join(client, folder)):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.join(path, name)

holders = {}
for folder in folders:
    for path in sources(folder):
        if path.endswith(".h"):
            holders.setdefault(os.path.basename(path), set()).add(folder)

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
counts = {}
violations = []
for folder in folders:
    for path in sources(folder):
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = include.match(line)
                if not match:
                    continue
                name = match.group(1)
                head = name.split("/")[0] if "/" in name else None
                if head is not None and head in folders:
                    target = head
                else:
                    owners = holders.get(os.path.basename(name))
                    if not owners:
                        continue
                    target = folder if folder in owners else min(owners)
                if target == folder:
                    continue
                counts[(folder, target)] = counts.get((folder, target), 0) + 1
                if folder in bottom and target not in bottom:
                    violations.append(f"{os.path.relpath(path, client)}:{number}: {folder}/ includes {target}/ ({name})")

# Columns by the rows' numbers, so the matrix stays narrow.
width = max(len(f) for f in folders) + 4
print("includes each folder (row) makes of each other folder (column, by its row's number):")
print(" " * width + "".join(f"{n:>5}" for n in range(1, len(folders) + 1)))
for n, row in enumerate(folders, 1):
    cells = [f"{counts.get((row, col), 0) or '.':>5}" for col in folders]
    print(f"{n:>2}  {row:<{width - 4}}" + "".join(cells))

if violations:
    print()
    print("the bottom layer (" + ", ".join(sorted(bottom)) + ") includes from above:")
    for line in violations:
        print("  " + line)
    sys.exit(1)
EOF
