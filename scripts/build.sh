#!/usr/bin/env bash
# Installs the packages, configures and builds everything into build/ (or $QELLAN_BUILD_DIR).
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
cmake --build "$build" --parallel "$(nproc)"
