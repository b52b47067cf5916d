#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build.sh"
exec "$BUILD_DIR/src/traduttore" "$@"
