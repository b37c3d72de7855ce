#!/usr/bin/env bash
# Runs every AddressSanitizer test program of a build whole: all its cases in one process,
# shuffled with a fixed seed. CTest runs each file (or case) in a process of its own, which
# hides a pointer or a manager that one case leaves to the next; this run finds them.
# Too slow for CI on two cores (several minutes), so it is run by hand:
#   bash scripts/asan-whole.sh [build] [seed]
# Each program's output goes to <build>/asan-whole/<program>.log.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seed="${2:-7}"
out="$build/asan-whole"
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen QELLAN_SOURCE_DIR="$root" QELLAN_BINARY_DIR="$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for program in "$build"/tests/*_tests_asan; do
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  if (cd "$build" && timeout 1200 "$program" --gtest_shuffle --gtest_random_seed="$seed" >"$out/$name.log" 2>&1); then
    echo "passed  $name"
  else
    echo "FAILED  $name (rc $?, see $out/$name.log)"
    failed=1
  fi
done
exit "$failed"
