#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build.sh"
traduttore_build "$BUILD_DIR"
exec "$BUILD_DIR/src/traduttore" "$@"
