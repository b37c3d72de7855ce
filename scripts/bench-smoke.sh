#!/usr/bin/env bash
# Runs every benchmark program of a build once at its shortest (--benchmark_min_time=0: one
# iteration of each benchmark, where the benchmark fixes no count of its own), so that a
# benchmark that crashes, aborts or reports an error fails CI. Its figures mean nothing here:
# QELLAN_BENCH_SMOKE shrinks the sizes and fixed round counts that make a program take seconds
# (BenchSupport::SmokeOr in bench/benchsupport.h).
# The suite's entry "bench_smoke" runs it on the build's bench/ folder; QELLAN_JOBS programs at
# once (default 2).
set -euo pipefail
bench="${1:?usage: bench-smoke.sh <build>/bench}"
jobs="${QELLAN_JOBS:-2}"
# Seconds one program may take (a smoke run takes a few).
limit="${QELLAN_BENCH_SMOKE_LIMIT:-60}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen QELLAN_BENCH_SMOKE=1

programs=()
for b in "$bench"/bench_*; do
  [ -x "$b" ] && [ -f "$b" ] && programs+=("$b")
done
if [ "${#programs[@]}" -eq 0 ]; then
  echo "bench-smoke: no benchmark program in $bench" >&2
  exit 1
fi

# The benchmarks of one JSON output that skipped with an error; fails when there is one, or none ran.
check_errors='
import json, sys
runs = json.load(open(sys.argv[1])).get("benchmarks", [])
errors = [r["name"] + ": " + r.get("error_message", "") for r in runs if r.get("error_occurred")]
for e in errors:
    print("    " + e)
sys.exit(1 if errors or not runs else 0)
'
export check_errors limit

# One program: its run, then its errors as the JSON output reports them (a benchmark that
# skips with an error still exits 0). Prints one line; exits 1 on a failure.
smoke_one() {
  local b="$1" out="$2" name status=0 start
  name="$(basename "$b")"
  start=$SECONDS
  # A program that hangs fails with its name, inside the suite entry's own limit.
  timeout -k 5 "$limit" "$b" --benchmark_min_time=0 --benchmark_out="$out/$name.json" --benchmark_out_format=json \
    >"$out/$name.log" 2>&1 || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "FAIL $name: did not end within $limit s"
    tail -n 30 "$out/$name.log" | sed 's/^/    /'
    return 1
  fi
  if [ "$status" -ne 0 ]; then
    echo "FAIL $name: exit status $status"
    tail -n 30 "$out/$name.log" | sed 's/^/    /'
    return 1
  fi
  if ! /usr/bin/python3 -c "$check_errors" "$out/$name.json"; then
    echo "FAIL $name: a benchmark reported an error, or none ran"
    return 1
  fi
  echo "ok   $name ($((SECONDS - start)) s)"
}
export -f smoke_one

start=$SECONDS
status=0
printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c 'smoke_one "$1" "$2"' _ {} "$out" || status=$?
echo "bench-smoke: ${#programs[@]} programs in $((SECONDS - start)) s"
if [ "$status" -ne 0 ]; then
  echo "bench-smoke: a benchmark program failed (above)" >&2
  exit 1
fi
