# Configures and builds (sourced by run.sh and test.sh). Installs what is
# missing first: what building and running need, and with
# TRADUTTORE_INSTALL_DEPS=test (test.sh) what the tests need too;
# traduttore_build DIR [CMAKE_ARGS...] builds into DIR.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${TRADUTTORE_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/install-deps.sh" ${TRADUTTORE_INSTALL_DEPS:-}

traduttore_build() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" --parallel
}

# Run on its own, it builds the program and its tests into the build folder.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  traduttore_build "$BUILD_DIR" -DTRADUTTORE_WERROR=OFF
fi
