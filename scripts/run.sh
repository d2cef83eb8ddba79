#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the application and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" -DVELMOR_BUILD_TESTS=OFF -DVELMOR_BUILD_BENCH=OFF
exec "${BUILD_DIR:-$top/build}/bin/velmor" "$@"
