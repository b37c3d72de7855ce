#!/usr/bin/env bash
# Installs, builds and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QELLAN_BUILD_DIR:-$root/build}"
# Sources only, before the build: the bottom folders include nothing from above. The check
# runs on python3, so the packages come first; build.sh's own install then finds them all.
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/deps-matrix.sh"
bash "$root/scripts/build.sh"
bash "$root/scripts/threadcheck.sh"
export QT_QPA_PLATFORM=offscreen
cd "$build"
# One entry per core (nproc counts the cores this process may use, so taskset holds), the
# entries with the highest COST first; the JUnit file gives test-times.sh the wall time.
status=0
ctest --output-on-failure --parallel "${QELLAN_JOBS:-$(nproc)}" --output-junit Testing/Temporary/LastTestJUnit.xml "$@" || status=$?
bash "$root/scripts/test-times.sh" "$build" || true
exit "$status"
