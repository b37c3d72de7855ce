#!/usr/bin/env bash
# Builds and runs every benchmark program (not part of the test suite).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QELLAN_BUILD_DIR:-$root/build}"
QELLAN_BUILD_TYPE=Release bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
