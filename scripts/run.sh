#!/usr/bin/env bash
# Installs and builds the client, then runs it against the demo world on 127.0.0.1
# (scripts/demo.sh; --guest adds a second client to a running demo). With --real-backend: no
# demo world, the client alone as the person's own HOME and the deployment's back end (or the
# copy QELLAN_DEPLOYMENT_JSON names) have it, with the remaining arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QELLAN_BUILD_DIR:-$root/build}"
real_backend=0
if [ "${1:-}" = "--real-backend" ]; then
  real_backend=1
  shift
fi
# The demo's programs and files only: the tests and benchmarks are the test script's.
QELLAN_BUILD_TARGETS=qellan_demo_programs bash "$root/scripts/build.sh"
if [ "$real_backend" -eq 1 ]; then
  exec "$build/Qellan" "$@"
fi
exec bash "$root/scripts/demo.sh" "$@"
