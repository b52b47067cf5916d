#!/usr/bin/env bash
# Installs what building and running need, builds the program alone (not the
# tests) and starts it; arguments go to the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build.sh"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --parallel --target traduttore
exec "$BUILD_DIR/src/traduttore" "$@"
