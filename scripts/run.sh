#!/usr/bin/env bash
# Installs, builds and starts the client.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QELLAN_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
exec "$build/Qellan" "$@"
