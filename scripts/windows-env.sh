# The Windows cross-build and its Wine test environment, sourced by test.sh.
#   windows_kit_dir        prints the unpacked kit's folder (unpacking it into
#                          a cache outside the clone once), or fails saying why
#   wine_env_start PREFIX  a private Wine prefix (made once) and a headless X
#                          server; wine_env_stop ends both
# The kit: TRADUTTORE_WINDOWS_KIT (a folder holding the kit or its tarball, or
# the tarball itself), else ../shared/windows-kit beside the clone.

WINDOWS_KIT_HELP="the Windows kit (Qt 6.4.2 for MinGW-w64 and the dictation libraries) was not found:
set TRADUTTORE_WINDOWS_KIT to the kit's folder or to windows-kit-qt6.4.2-mingw64.tar.xz,
or put it in ../shared/windows-kit/ beside the clone; its README says how it is built"

windows_kit_dir() {
  local given="${TRADUTTORE_WINDOWS_KIT:-$ROOT/../shared/windows-kit}"
  local tarball=""
  if [ -d "$given/qt6-mingw" ] && [ -f "$given/mingw-toolchain.cmake" ]; then
    (cd "$given" && pwd)
    return 0
  elif [ -d "$given" ]; then
    tarball="$(find "$given" -maxdepth 1 -name 'windows-kit-*.tar.*' -print -quit)"
  elif [ -f "$given" ]; then
    tarball="$given"
  fi
  if [ -z "$tarball" ]; then
    echo "$WINDOWS_KIT_HELP" >&2
    return 1
  fi
  local hash
  hash="$(sha256sum "$tarball" | cut -c1-16)"
  local cache="${XDG_CACHE_HOME:-$HOME/.cache}/traduttore/windows-kit-$hash"
  if [ ! -f "$cache/.unpacked" ]; then
    rm -rf "$cache" "$cache.partial"
    mkdir -p "$cache.partial"
    tar -xf "$tarball" -C "$cache.partial"
    mv "$cache.partial" "$cache"
    touch "$cache/.unpacked"
  fi
  local kit
  kit="$(dirname "$(find "$cache" -maxdepth 3 -name mingw-toolchain.cmake -print -quit)")"
  if [ ! -d "$kit/qt6-mingw" ]; then
    echo "the Windows kit in $tarball holds no qt6-mingw/ and mingw-toolchain.cmake" >&2
    return 1
  fi
  echo "$kit"
}

# Folders whose DLLs a program of the kit needs: Qt, the libraries, the MinGW
# runtime (libstdc++, libgcc_s, libwinpthread).
windows_dll_dirs() {
  local kit="$1"
  local gcc_dir sysroot_dir
  gcc_dir="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
  sysroot_dir="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")"
  [ -f "$sysroot_dir/libwinpthread-1.dll" ] || sysroot_dir=/usr/x86_64-w64-mingw32/lib
  echo "$kit/qt6-mingw/bin:$kit/deps/bin:$gcc_dir:$sysroot_dir"
}

wine_env_start() {
  local prefix="$1"
  export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine's window driver needs an X server even for offscreen Qt programs.
  local fifo
  fifo="$(mktemp -u /tmp/traduttore-xvfb.XXXXXX)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$fifo" >/dev/null 2>&1 &
  WINE_ENV_XVFB_PID=$!
  local display
  read -r -t 30 display <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$display" ]; then
    echo "windows: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$display" WINE_ENV_XVFB_PID
  mkdir -p "$prefix"
  # One server for every program the tests start, kept while they run (a
  # server left running in this prefix serves as well).
  wineserver -p 2>/dev/null || true
  if [ ! -f "$prefix/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
  fi
  # Wine's speech API lists its one voice through a stub that Qt's SAPI
  # engine waits on for ever; without the voice the engine starts with none.
  wine reg delete 'HKLM\Software\Microsoft\Speech\Voices\Tokens\Wine Default Voice' /f \
    >/dev/null 2>&1 || true
  if wine reg query 'HKLM\Software\Microsoft\Speech\Voices\Tokens\Wine Default Voice' \
    >/dev/null 2>&1; then
    echo "windows: the prefix's speech voice could not be removed" >&2
    return 1
  fi
}

wine_env_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k 2>/dev/null || true
  fi
  if [ -n "${WINE_ENV_XVFB_PID:-}" ]; then
    kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    wait "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    WINE_ENV_XVFB_PID=""
  fi
}

# Installs the setup program silently into the prefix, starts the installed
# program (its window must show, and a translation against a loopback fake
# must land in its output), uninstalls silently and checks that nothing is
# left. The program runs in a network namespace of its own, so that its
# start-up check reaches no public host; without one, that run is skipped.
windows_installer_check() {
  local dir="$1" dlls="$2" setup="$3"
  local drive="$WINEPREFIX/drive_c"
  local installed="$drive/Program Files/Traduttore"
  local link="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Traduttore.lnk"
  local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Traduttore'
  local log="$dir/installer-check"
  rm -rf "$log" && mkdir -p "$log"
  if [ -e "$installed" ]; then
    echo "windows: a previous installation is in the way: $installed" >&2
    return 1
  fi
  local start=$SECONDS
  wine "$setup" /S >"$log/setup.txt" 2>&1
  echo "windows: $(basename "$setup") ($(stat -c %s "$setup") bytes) installed in $((SECONDS - start)) s"
  [ -f "$installed/traduttore.exe" ] || { echo "windows: the installer put no traduttore.exe" >&2; return 1; }
  [ -f "$installed/platforms/qwindows.dll" ] || { echo "windows: no platform plug-in installed" >&2; return 1; }
  [ -f "$installed/translations/qtbase_it.qm" ] || { echo "windows: no Italian catalogue installed" >&2; return 1; }
  # Text from pictures: Tesseract and its data beside the program.
  local ocr_file
  for ocr_file in libtesseract53.dll libleptonica-1.82.0.dll zlib1.dll \
    tessdata/ita.traineddata tessdata/eng.traineddata tessdata/osd.traineddata; do
    [ -f "$installed/$ocr_file" ] || { echo "windows: $ocr_file not installed" >&2; return 1; }
  done
  [ -f "$link" ] || { echo "windows: no Start-menu entry at $link" >&2; return 1; }
  wine reg query "$key" /v UninstallString >"$log/uninstall-key.txt" 2>&1 ||
    { echo "windows: the uninstaller is not registered" >&2; return 1; }

  local isolate=()
  if unshare -n true 2>/dev/null; then
    isolate=(unshare -n)
  elif unshare -rn true 2>/dev/null; then
    isolate=(unshare -rn)
  fi
  if [ ${#isolate[@]} -eq 0 ]; then
    echo "windows: no network namespace can be made here (unshare -n): the installed program is not started"
    local ran=0
  else
    # The program's own run: its window platform under the X server, the hook
    # beside the tests, the fake service on the namespace's loopback. Wine's
    # server makes the program's sockets, so it must run in the namespace too.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    "${isolate[@]}" bash -c '
      set -u
      ip link set lo up 2>/dev/null || true
      python3 "$1" "$2/requests.txt" >"$2/port.txt" &
      fake=$!
      for i in $(seq 1 100); do [ -s "$2/port.txt" ] && break; sleep 0.1; done
      port=$(cat "$2/port.txt")
      WINEPATH="Z:${3//\//\\}" WINEQT_LOAD_TESTABILITY=1 CLOSE_WHEN_SHOWN_TRANSLATE="ciao mondo" \
        TRADUTTORE_TRANSLATE_URL="http://127.0.0.1:$port/language/translate/v2" \
        TRADUTTORE_TRANSLATE_KEY=chiave-di-prova \
        timeout 120 wine "C:\\Program Files\\Traduttore\\traduttore.exe" >"$2/program.txt" 2>&1
      echo "$?" >"$2/status.txt"
      kill "$fake"
      wineserver -k 2>/dev/null || true
      wineserver -w 2>/dev/null || true
    ' check "$ROOT/tests/support/fake_translate_server.py" "$log" "$dir"
    local ran=0
    if ! grep -q "^output|tradotto: ciao mondo" "$log/program.txt" ||
      ! grep -q "^shown|Traduttore di testi" "$log/program.txt" ||
      [ "$(cat "$log/status.txt")" != 0 ] ||
      ! grep -q "key=chiave-di-prova q=ciao mondo" "$log/requests.txt"; then
      echo "windows: the installed program did not translate through the fake (status" \
        "$(cat "$log/status.txt")):" >&2
      cat "$log/program.txt" "$log/requests.txt" >&2 2>/dev/null
      ran=1
    else
      echo "windows: the installed program showed its window and translated:" \
        "$(grep '^output|' "$log/program.txt")"
    fi
  fi

  start=$SECONDS
  wine "$installed/uninstall.exe" /S >"$log/uninstall.txt" 2>&1
  # The uninstaller runs on from a copy of itself: wait for it to finish.
  local i
  for i in $(seq 1 600); do
    [ -e "$installed" ] || break
    sleep 0.1
  done
  if [ -e "$installed" ] || [ -e "$link" ]; then
    echo "windows: the uninstaller left:" >&2
    find "$installed" "$link" >&2 2>/dev/null
    return 1
  fi
  if wine reg query "$key" >/dev/null 2>&1; then
    echo "windows: the uninstaller left its registry key" >&2
    return 1
  fi
  echo "windows: uninstalled in $((SECONDS - start)) s, nothing left"
  return "${ran:-0}"
}

# The project's version as the build folder's CMake cache knows it.
windows_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}
