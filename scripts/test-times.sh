#!/usr/bin/env bash
# The time of each CTest entry in the last run of build/ (or $QELLAN_BUILD_DIR, or the folder
# given): writes them, slowest first, to <build>/Testing/Temporary/TestTimes.txt and prints the
# 25 slowest, the time by area, the sum and the wall time.
# The entries' times come from CTest's LastTest.log; the wall time from the JUnit file that
# scripts/test.sh has CTest write, or else from the log's start and end lines (to the minute).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${QELLAN_BUILD_DIR:-$root/build}}"
temporary="$build/Testing/Temporary"
if [ ! -f "$temporary/LastTest.log" ]; then
    echo "no CTest run in $build (no Testing/Temporary/LastTest.log)" >&2
    exit 2
fi
exec python3 - "$temporary" <<'PY'
import datetime, os, re, sys
import xml.etree.ElementTree as ET

temporary = sys.argv[1]
log = open(os.path.join(temporary, "LastTest.log"), encoding="utf-8", errors="replace").read()

# Each entry's block: "N/M Test: <name>" ... "Test time = <s> sec" ... its outcome, "Test Passed.",
# "Test Failed.", or "Test Pass Reason:" where a pass is a match. Blocks are written whole as
# entries end, so they never interleave.
entries = []
name = None
seconds = None
for line in log.splitlines():
    m = re.match(r"^\d+/\d+ Test: (.+)$", line)
    if m:
        name, seconds = m.group(1), None
        continue
    m = re.match(r"^Test time =\s*([0-9.]+) sec$", line)
    if m and name is not None:
        seconds = float(m.group(1))
        continue
    if name is not None and seconds is not None and line.startswith("Test "):
        outcome = line[len("Test "):].rstrip(".:")
        if outcome.startswith("Pass"):
            outcome = "Passed"
        elif outcome.startswith("Fail"):
            outcome = "Failed"
        entries.append((seconds, outcome, name))
        name = seconds = None
if not entries:
    print("the last run's log holds no entry", file=sys.stderr)
    sys.exit(2)
entries.sort(key=lambda e: (-e[0], e[2]))

with open(os.path.join(temporary, "TestTimes.txt"), "w", encoding="utf-8") as out:
    for seconds, outcome, name in entries:
        out.write(f"{seconds:.2f}\t{outcome}\t{name}\n")

wall = None
junit = os.path.join(temporary, "LastTestJUnit.xml")
if os.path.exists(junit) and os.path.getmtime(junit) >= os.path.getmtime(os.path.join(temporary, "LastTest.log")) - 60:
    try:
        wall = (float(ET.parse(junit).getroot().get("time")), "")
    except (ET.ParseError, TypeError, ValueError):
        wall = None
if wall is None:
    stamps = re.findall(r"^(?:Start|End) testing: (\w+ \d+ \d+:\d+)", log, re.M)
    if len(stamps) == 2:
        start, end = (datetime.datetime.strptime(s, "%b %d %H:%M") for s in stamps)
        wall = (max((end - start).total_seconds(), 0.0), " (to the minute, from the log)")

total = sum(e[0] for e in entries)
print(f"The 25 slowest of {len(entries)} entries:")
for seconds, outcome, name in entries[:25]:
    mark = "" if outcome == "Passed" else f"  [{outcome}]"
    print(f"{seconds:9.2f} s  {name}{mark}")

areas = {}
for seconds, _, name in entries:
    area = name.split("_", 1)[0]
    areas[area] = areas.get(area, 0.0) + seconds
print("By area:", ", ".join(f"{a} {s:.0f} s" for a, s in sorted(areas.items(), key=lambda i: -i[1])))
over = [e for e in entries if e[0] > 5]
print(f"Over 5 s: {len(over)} entries, {sum(e[0] for e in over):.0f} s; "
      f"under: {len(entries) - len(over)} entries, {total - sum(e[0] for e in over):.0f} s")
failed = [e for e in entries if e[1] != "Passed"]
if failed:
    print(f"Not passed: {len(failed)}")
print(f"Sum of entry times: {total:.1f} s")
if wall is not None:
    print(f"Wall time: {wall[0]:.0f} s{wall[1]}")
print(f"Every entry: {os.path.join(temporary, 'TestTimes.txt')}")
PY
