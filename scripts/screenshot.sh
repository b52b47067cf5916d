#!/usr/bin/env bash
# Takes a real screenshot of the program's window on a private X server
# (Xvfb) and writes it to docs/screenshot.png (or the path given).
# The program runs without network (its own network namespace, when one can
# be made) and inside the private audio server of the tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build.sh"
source "$ROOT/scripts/audio-env.sh"
OUT="${1:-$ROOT/docs/screenshot.png}"
mkdir -p "$(dirname "$OUT")"

WORK="$(mktemp -d /tmp/traduttore-shot.XXXXXX)"
XVFB_PID=""
APP_PID=""
cleanup() {
  if [ -n "$APP_PID" ]; then kill "$APP_PID" 2>/dev/null || true; wait "$APP_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  audio_env_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 100); do
  [ -s "$WORK/display" ] && break
  sleep 0.1
done
[ -s "$WORK/display" ] || { echo "screenshot: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$WORK/display")"

audio_env_start
ISOLATE=()
if unshare -n true 2>/dev/null; then
  ISOLATE=(unshare -n)
elif unshare -rn true 2>/dev/null; then
  ISOLATE=(unshare -rn)
fi
env -u QT_QPA_PLATFORM QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$WORK/config" \
  "${ISOLATE[@]}" "$BUILD_DIR/src/traduttore" >/dev/null 2>"$WORK/app.log" &
APP_PID=$!

WINDOW=""
for _ in $(seq 1 200); do
  WINDOW="$(xdotool search --onlyvisible --name 'Traduttore di testi' 2>/dev/null | head -n1 || true)"
  [ -n "$WINDOW" ] && break
  kill -0 "$APP_PID" 2>/dev/null || { cat "$WORK/app.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$WINDOW" ] || { echo "screenshot: no window appeared" >&2; cat "$WORK/app.log" >&2; exit 1; }
# Let the first frames settle before capturing.
sleep 1
import -window "$WINDOW" "$OUT"
echo "screenshot: $OUT ($(identify -format '%wx%h' "$OUT"))"
