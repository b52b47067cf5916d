#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless, with a
# private audio server for the speech tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build.sh"
source "$ROOT/scripts/audio-env.sh"

export QT_QPA_PLATFORM=offscreen
# Tests talk only to loopback fakes; keep any proxy out of their way.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
# The real endpoints must never be reached from a test.
unset TRADUTTORE_TRANSLATE_URL TRADUTTORE_TRANSLATE_KEY TRADUTTORE_SPEECH_URL TRADUTTORE_SPEECH_KEY

audio_env_start
trap audio_env_stop EXIT

ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" "$@"
