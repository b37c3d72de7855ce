#!/usr/bin/env bash
# The lock rules (utils/tthreadannotations.h), checked by the compiler: compiles the client's
# sources once with clang and its thread-safety analysis, errors on, into build-tsa/ (or
# $QELLAN_TSA_BUILD_DIR). A compile check only: nothing is linked or run, and the objects are
# built without optimisation or debug information, through ccache as the main build is.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QELLAN_TSA_BUILD_DIR:-$root/build-tsa}"
jobs="${QELLAN_TSA_JOBS:-${QELLAN_JOBS:-$(nproc)}}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
log="$build/threadcheck.log"
start=$(date +%s)
mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_CXX_FLAGS=-O0 -Xclang -fno-pch-timestamp -Wthread-safety -Werror=thread-safety" \
  -DQELLAN_BUILD_TESTS=OFF -DQELLAN_BUILD_BENCH=OFF >"$log" 2>&1 || { cat "$log"; exit 1; }
# The client's two object sets: their objects, not the library they make.
if ! cmake --build "$build" --parallel "$jobs" --target qellan_core_base qellan_core_checked -- -k 0 >>"$log" 2>&1; then
  { grep -E 'error:|note:' "$log" | head -200; } || true
  echo "threadcheck: the lock rules do not hold (full output in $log)"
  exit 1
fi
echo "threadcheck: the lock rules hold ($(( $(date +%s) - start )) s)"
