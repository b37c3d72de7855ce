#!/usr/bin/env bash
# Installs the packages, configures and builds everything into build/ (or $QELLAN_BUILD_DIR),
# with QELLAN_JOBS jobs (default: the number of cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QELLAN_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
# Precompiled headers are cacheable only with these. (No base folder: relative paths would
# change __FILE__, which tests use to find their data.)
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# QELLAN_CMAKE_ARGS: extra configure options (the bench script leaves the tests out).
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QELLAN_BUILD_TYPE:-RelWithDebInfo}" ${QELLAN_CMAKE_ARGS:-} >/dev/null
# QELLAN_BUILD_TARGETS: only these targets (the run script builds the demo's programs alone).
# shellcheck disable=SC2086
cmake --build "$build" --parallel "${QELLAN_JOBS:-$(nproc)}" ${QELLAN_BUILD_TARGETS:+--target $QELLAN_BUILD_TARGETS}
