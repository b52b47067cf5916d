#!/usr/bin/env bash
# Runs a Windows program under Wine for the tests (CMAKE_CROSSCOMPILING_EMULATOR):
#   wine-run.sh PREFIX DLL_DIRS PROGRAM [ARGS...]
# PREFIX is the private Wine prefix, DLL_DIRS the folders (separated by ':')
# whose DLLs the program finds through WINEPATH. Wine hands no QT_* variable to
# a Windows program but turns WINEQT_X into QT_X, so every QT_* variable set
# here is passed on that way; the rest of the environment passes as it is.
set -euo pipefail
prefix="$1"
dll_dirs="$2"
shift 2

export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

winepath=""
IFS=: read -r -a dirs <<<"$dll_dirs"
for dir in "${dirs[@]}"; do
  [ -n "$dir" ] || continue
  winepath="${winepath:+$winepath;}Z:${dir//\//\\}"
done
export WINEPATH="$winepath${WINEPATH:+;$WINEPATH}"

for name in $(compgen -e); do
  case "$name" in
    QT_*) export "WINE$name=${!name}" ;;
  esac
done
# Qt's messages and QtTest's output go to stderr and stdout, not to the
# debugger channel a program without a console uses.
export WINEQT_FORCE_STDERR_LOGGING=1

# Wine's background services, started on demand by a program, inherit its
# output: were that the test runner's pipe, the runner would wait for them to
# end. The program writes to a file instead, shown once it has ended.
out="$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")"
trap 'rm -f "$out"' EXIT
status=0
wine "$@" >"$out" 2>&1 || status=$?
cat "$out"
exit "$status"
