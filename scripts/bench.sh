#!/usr/bin/env bash
# Builds and runs every benchmark program (not part of the test suite). Release, in a folder of
# its own (build-bench/, or $QELLAN_BENCH_BUILD_DIR), so test and bench runs never rebuild each
# other's objects. Each program's results also go to build-bench/results/<program>.json; the
# hot-path ratios are printed in one table at the end (medians when run with repetitions).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QELLAN_BENCH_BUILD_DIR:-$root/build-bench}"
QELLAN_BUILD_DIR="$build" QELLAN_BUILD_TYPE=Release QELLAN_CMAKE_ARGS="-DQELLAN_BUILD_TESTS=OFF -DQELLAN_BUILD_BENCH=ON" bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
results="$build/results"
mkdir -p "$results"
for b in "$build"/bench/bench_*; do
  # Programs only: the build leaves a folder named after the first program beside them.
  [ -f "$b" ] && [ -x "$b" ] || continue
  name="$(basename "$b")"
  echo "== $name"
  "$b" --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@"
done
python3 "$root/scripts/bench_summary.py" "$results"
