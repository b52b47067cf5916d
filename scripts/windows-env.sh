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

# The Windows folders of the prefix's user, as Linux paths.
wine_user_dir() {
  winepath -u "$(wine cmd /c "echo %$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null
}

# Fails, saying so, unless the registry holds the key (and, given, the value).
reg_has() {
  wine reg query "$1" ${2:+/v "$2"} >/dev/null 2>&1 || { echo "windows: no $1${2:+ \\ $2}" >&2; return 1; }
}
reg_lacks() {
  if wine reg query "$1" ${2:+/v "$2"} >/dev/null 2>&1; then
    echo "windows: left behind: $1${2:+ \\ $2}" >&2
    return 1
  fi
}
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

# The program .txt files open with: the default values of their type, the
# machine's and the user's.
txt_default() {
  local root
  for root in 'HKLM\Software\Classes' 'HKCU\Software\Classes'; do
    wine reg query "$root\.txt" /ve 2>/dev/null | tr -d '\r' | grep 'REG_' | grep -v '(value not set)' ||
      echo "$root: none"
  done
}

# Waits for a folder to go: the uninstaller runs on from a copy of itself.
wait_gone() {
  local i
  for i in $(seq 1 600); do
    [ -e "$1" ] || return 0
    sleep 0.1
  done
  return 1
}

# One scope's installation as the installer left it: the files, the Start-menu
# entry, the uninstall entry with the project's addresses and "Apri con" for
# .txt without the default changed (ROOT_KEY: HKCU or HKLM).
check_installed() {
  local folder="$1" menu="$2" root="$3" version="$4"
  local key="$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Traduttore"
  local app="$root\\Software\\Classes\\Applications\\traduttore.exe"
  [ -f "$folder/traduttore.exe" ] || { echo "windows: no traduttore.exe in $folder" >&2; return 1; }
  [ -f "$folder/platforms/qwindows.dll" ] || { echo "windows: no platform plug-in installed" >&2; return 1; }
  [ -f "$folder/translations/qtbase_it.qm" ] || { echo "windows: no Italian catalogue installed" >&2; return 1; }
  # Text from pictures: Tesseract and its data beside the program.
  local ocr_file
  for ocr_file in libtesseract53.dll libleptonica-1.82.0.dll zlib1.dll \
    tessdata/ita.traineddata tessdata/eng.traineddata tessdata/osd.traineddata; do
    [ -f "$folder/$ocr_file" ] || { echo "windows: $ocr_file not installed" >&2; return 1; }
  done
  [ -f "$menu/Traduttore.lnk" ] || { echo "windows: no Start-menu entry in $menu" >&2; return 1; }
  reg_has "$key" UninstallString && reg_has "$key" QuietUninstallString || return 1
  [ "$(reg_value "$key" DisplayVersion)" = "$version" ] ||
    { echo "windows: $key gives version $(reg_value "$key" DisplayVersion), not $version" >&2; return 1; }
  [ "$(reg_value "$key" URLInfoAbout)" = "https://github.com/traduttore/traduttore" ] &&
    [ "$(reg_value "$key" HelpLink)" = "https://github.com/traduttore/traduttore/issues" ] ||
    { echo "windows: the uninstall entry lacks the project's addresses" >&2; return 1; }
  local type
  for type in .txt .png .jpg .jpeg .bmp .gif .tif .tiff .webp; do
    reg_has "$app\\SupportedTypes" "$type" &&
      reg_has "$root\\Software\\Classes\\$type\\OpenWithProgids" Traduttore.Documento || return 1
  done
  local command
  command="$(wine reg query "$app\\shell\\open\\command" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p')"
  local windows_exe
  windows_exe="$(winepath -w "$folder/traduttore.exe" 2>/dev/null)"
  [ "$command" = "\"$windows_exe\" \"%1\"" ] ||
    { echo "windows: \"Apri con\" runs '$command', not $windows_exe" >&2; return 1; }
  # Offered, not taken: the type's default program is what it was.
  [ "$(txt_default)" = "$TXT_DEFAULT" ] ||
    { echo "windows: the installer changed .txt's default program" >&2; return 1; }
}

# What check_installed found is gone again, and nothing else was touched.
check_removed() {
  local folder="$1" menu="$2" root="$3"
  if ! wait_gone "$folder" || [ -e "$menu/Traduttore.lnk" ]; then
    echo "windows: the uninstaller left:" >&2
    find "$folder" "$menu/Traduttore.lnk" >&2 2>/dev/null
    return 1
  fi
  reg_lacks "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Traduttore" &&
    reg_lacks "$root\\Software\\Classes\\Applications\\traduttore.exe" &&
    reg_lacks "$root\\Software\\Classes\\Traduttore.Documento" || return 1
  local type
  for type in .txt .png .jpg .jpeg .bmp .gif .tif .tiff .webp; do
    reg_lacks "$root\\Software\\Classes\\$type\\OpenWithProgids" Traduttore.Documento || return 1
  done
  [ "$(txt_default)" = "$TXT_DEFAULT" ] ||
    { echo "windows: the uninstaller changed .txt's default program" >&2; return 1; }
}

# The installer, per user (the default) and for all users, its upgrade and
# refusal to go back a version, the installed and the portable program run,
# and the uninstaller: each silently, in the prefix. The programs run in a
# network namespace of their own, so that their start-up check reaches no
# public host; without one, those runs are skipped.
windows_installer_check() {
  local dir="$1" dlls="$2" setup="$3" portable="$4"
  local drive="$WINEPREFIX/drive_c"
  local log="$dir/installer-check"
  rm -rf "$log" && mkdir -p "$log"
  local local_data roaming
  local_data="$(wine_user_dir LOCALAPPDATA)"
  roaming="$(wine_user_dir APPDATA)"
  [ -d "$local_data" ] && [ -d "$roaming" ] ||
    { echo "windows: the prefix's user folders were not found" >&2; return 1; }
  local installed="$local_data/Programs/Traduttore"
  local menu="$roaming/Microsoft/Windows/Start Menu/Programs"
  local machine="$drive/Program Files/Traduttore"
  local machine_menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
  local settings="$roaming/traduttore/traduttore.conf"
  local version
  version="$(basename "$setup" | sed 's/^traduttore-\(.*\)-setup\.exe$/\1/')"
  local hklm_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Traduttore'
  local path
  for path in "$installed" "$machine" "$settings"; do
    if [ -e "$path" ]; then
      echo "windows: a previous installation is in the way: $path" >&2
      return 1
    fi
  done
  TXT_DEFAULT="$(txt_default)"

  # Per user, with no administrator: nothing for the machine.
  local start=$SECONDS status=0
  wine "$setup" /S >"$log/setup.txt" 2>&1 || status=$?
  echo "windows: $(basename "$setup") ($(stat -c %s "$setup") bytes) installed for the user in" \
    "$((SECONDS - start)) s"
  [ "$status" = 0 ] || { echo "windows: the installer ended with status $status" >&2; return 1; }
  check_installed "$installed" "$menu" HKCU "$version" || return 1
  if [ -e "$machine" ] || [ -e "$machine_menu/Traduttore.lnk" ] || wine reg query "$hklm_key" >/dev/null 2>&1 ||
    wine reg query 'HKLM\Software\Classes\Applications\traduttore.exe' >/dev/null 2>&1; then
    echo "windows: the per-user installation wrote into the machine's folders or registry" >&2
    return 1
  fi
  echo "windows: per user in $(winepath -w "$installed" 2>/dev/null), HKCU entry, \"Apri con\" for .txt and pictures," \
    "nothing for the machine"

  local ran=0
  windows_program_runs "$dir" "$log" "$setup" "$installed" "$portable" || ran=1

  # An upgrade, then the older version over the newer one: refused with /S.
  local newer="$dir/traduttore-99.0.0-setup.exe"
  sh "$dir/packaging/windows/make-installer.sh" 99.0.0 "$newer" >"$log/make-newer.txt" 2>&1 ||
    { cat "$log/make-newer.txt" >&2; return 1; }
  status=0
  wine "$newer" /S >>"$log/setup.txt" 2>&1 || status=$?
  [ "$status" = 0 ] || { echo "windows: the upgrade ended with status $status" >&2; return 1; }
  check_installed "$installed" "$menu" HKCU 99.0.0 || return 1
  status=0
  wine "$setup" /S >>"$log/setup.txt" 2>&1 || status=$?
  if [ "$status" != 4 ]; then
    echo "windows: $version over 99.0.0 with /S ended with status $status, not 4 (refused)" >&2
    return 1
  fi
  check_installed "$installed" "$menu" HKCU 99.0.0 || return 1
  echo "windows: upgraded to 99.0.0 in place; $version over it refused silently (status 4)"

  # Removal: /S keeps the settings file with the keys, /PURGE takes it.
  mkdir -p "$(dirname "$settings")"
  printf 'TRADUTTORE_TRANSLATE_KEY=chiave-da-tenere\r\n' >"$settings"
  start=$SECONDS
  wine "$installed/uninstall.exe" /S >"$log/uninstall.txt" 2>&1
  check_removed "$installed" "$menu" HKCU || return 1
  [ -f "$settings" ] || { echo "windows: the uninstaller with /S took the settings file" >&2; return 1; }
  wine "$setup" /S >>"$log/setup.txt" 2>&1
  check_installed "$installed" "$menu" HKCU "$version" || return 1
  wine "$installed/uninstall.exe" /S /PURGE >>"$log/uninstall.txt" 2>&1
  check_removed "$installed" "$menu" HKCU || return 1
  if [ -e "$settings" ] || [ -e "$(dirname "$settings")" ]; then
    echo "windows: the uninstaller with /PURGE left the settings file" >&2
    return 1
  fi
  echo "windows: uninstalled in $((SECONDS - start)) s: /S kept the settings file, /PURGE took it"

  # For all users, and into a folder of one's own.
  wine "$setup" /S /ALLUSERS >>"$log/setup.txt" 2>&1
  check_installed "$machine" "$machine_menu" HKLM "$version" || return 1
  [ ! -e "$installed" ] || { echo "windows: /ALLUSERS installed for the user too" >&2; return 1; }
  wine "$machine/uninstall.exe" /S >>"$log/uninstall.txt" 2>&1
  check_removed "$machine" "$machine_menu" HKLM || return 1
  local own="$drive/Altrove/Traduttore"
  wine "$setup" /S '/D=C:\Altrove\Traduttore' >>"$log/setup.txt" 2>&1
  check_installed "$own" "$menu" HKCU "$version" || return 1
  wine "$own/uninstall.exe" /S >>"$log/uninstall.txt" 2>&1
  check_removed "$own" "$menu" HKCU || return 1
  rmdir "$drive/Altrove"
  echo "windows: /ALLUSERS into Program Files (HKLM) and /D= into a folder of one's own, both removed"
  return "$ran"
}

# In a network namespace: the installed program translates through a fake of
# the keyed service (the key from the environment); while it runs, the
# installer and the uninstaller refuse with /S; the portable copy translates
# with the key from the traduttore.conf beside it.
windows_program_runs() {
  local dir="$1" log="$2" setup="$3" installed="$4" portable="$5"
  local isolate=()
  if unshare -n true 2>/dev/null; then
    isolate=(unshare -n)
  elif unshare -rn true 2>/dev/null; then
    isolate=(unshare -rn)
  fi
  if [ ${#isolate[@]} -eq 0 ]; then
    echo "windows: no network namespace can be made here (unshare -n): the installed program is not started"
    return 0
  fi
  local drive="$WINEPREFIX/drive_c"
  local portable_root="$drive/portable"
  rm -rf "$portable_root" && mkdir -p "$portable_root"
  python3 -m zipfile -e "$portable" "$portable_root"
  local portable_exe
  portable_exe="$(find "$portable_root" -maxdepth 2 -name traduttore.exe -print -quit)"
  [ -n "$portable_exe" ] || { echo "windows: the portable zip holds no traduttore.exe" >&2; return 1; }
  rm -f "$drive/hold.txt"
  # The program's own run: its window platform under the X server, the hook
  # beside the tests, the fake service on the namespace's loopback. Wine's
  # server makes the program's sockets, so it must run in the namespace too.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  "${isolate[@]}" bash -c '
    set -u
    log=$1 dir=$2 setup=$3 exe=$(winepath -w "$4/traduttore.exe") portable=$5
    ip link set lo up 2>/dev/null || true
    python3 "$6" "$log/requests.txt" >"$log/port.txt" &
    fake=$!
    for i in $(seq 1 100); do [ -s "$log/port.txt" ] && break; sleep 0.1; done
    port=$(cat "$log/port.txt")
    url="http://127.0.0.1:$port/language/translate/v2"
    export WINEPATH="Z:${dir//\//\\}" WINEQT_LOAD_TESTABILITY=1
    CLOSE_WHEN_SHOWN_TRANSLATE="ciao mondo" TRADUTTORE_TRANSLATE_URL="$url" \
      TRADUTTORE_TRANSLATE_KEY=chiave-di-prova timeout 120 wine "$exe" >"$log/program.txt" 2>&1
    echo "$?" >"$log/status.txt"

    # Held open: both refuse with /S (status 3) and touch nothing.
    CLOSE_WHEN_SHOWN_HOLD="C:\\hold.txt" timeout 120 wine "$exe" >"$log/held.txt" 2>&1 &
    held=$!
    for i in $(seq 1 600); do grep -q "^held|" "$log/held.txt" && break; sleep 0.1; done
    wine "$setup" /S >"$log/setup-running.txt" 2>&1
    echo "$?" >"$log/running-status.txt"
    wine "$4/uninstall.exe" /S "_?=$(winepath -w "$4")" >>"$log/setup-running.txt" 2>&1
    echo "$?" >>"$log/running-status.txt"
    touch "$WINEPREFIX/drive_c/hold.txt"
    wait "$held"

    # "Apri con" runs the program with the file, which fills the input field.
    printf "testo aperto con Traduttore\r\n" >"$WINEPREFIX/drive_c/aperto.txt"
    CLOSE_WHEN_SHOWN_AWAIT_INPUT=1 timeout 120 wine "$exe" "C:\\aperto.txt" >"$log/open-with.txt" 2>&1

    printf "TRADUTTORE_TRANSLATE_URL=%s\r\nTRADUTTORE_TRANSLATE_KEY=chiave-portatile\r\n" "$url" \
      >"$(dirname "$portable")/traduttore.conf"
    CLOSE_WHEN_SHOWN_TRANSLATE="ciao portatile" timeout 120 wine "$(winepath -w "$portable")" \
      >"$log/portable.txt" 2>&1
    echo "$?" >"$log/portable-status.txt"
    kill "$fake"
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  ' check "$log" "$dir" "$setup" "$installed" "$portable_exe" "$ROOT/tests/support/fake_translate_server.py"
  local failed=0
  if ! grep -q "^output|tradotto: ciao mondo" "$log/program.txt" ||
    ! grep -q "^shown|Traduttore di testi" "$log/program.txt" ||
    [ "$(cat "$log/status.txt")" != 0 ] ||
    ! grep -q "key=chiave-di-prova q=ciao mondo" "$log/requests.txt"; then
    echo "windows: the installed program did not translate through the fake (status" \
      "$(cat "$log/status.txt")):" >&2
    cat "$log/program.txt" "$log/requests.txt" >&2 2>/dev/null
    failed=1
  else
    echo "windows: the installed program showed its window and translated:" \
      "$(grep '^output|' "$log/program.txt")"
  fi
  if ! grep -q "^held|" "$log/held.txt" || [ "$(tr '\n' ' ' <"$log/running-status.txt")" != "3 3 " ] ||
    [ ! -f "$installed/traduttore.exe" ]; then
    echo "windows: with Traduttore running, the installer and the uninstaller ended with" \
      "$(tr '\n' ' ' <"$log/running-status.txt" 2>/dev/null)(not 3 3):" >&2
    cat "$log/held.txt" >&2
    failed=1
  else
    echo "windows: while Traduttore ran, the installer and the uninstaller refused with /S (status 3)"
  fi
  if ! grep -q "^input|testo aperto con Traduttore" "$log/open-with.txt"; then
    echo "windows: the program given a .txt file did not show its text:" >&2
    cat "$log/open-with.txt" >&2
    failed=1
  else
    echo "windows: the program given a .txt file (as \"Apri con\" does) showed its text"
  fi
  if ! grep -q "^output|tradotto: ciao portatile" "$log/portable.txt" ||
    [ "$(cat "$log/portable-status.txt")" != 0 ] ||
    ! grep -q "key=chiave-portatile q=ciao portatile" "$log/requests.txt"; then
    echo "windows: the portable copy did not translate with the settings beside it:" >&2
    cat "$log/portable.txt" "$log/requests.txt" >&2 2>/dev/null
    failed=1
  else
    echo "windows: the portable copy translated with the traduttore.conf beside it"
  fi
  rm -rf "$portable_root" "$drive/hold.txt" "$drive/aperto.txt"
  return "$failed"
}

# The project's version as the build folder's CMake cache knows it.
windows_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}
