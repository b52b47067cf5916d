#!/usr/bin/env bash
# Installs what is missing, then builds and runs the test stages headless, each
# in its own build folder and with a private audio server for the speech tests:
#   format clang-format's check of every C++ file of ours, and
#          where threads start, systems differ, files include (no build)
#   plain  the whole suite                                      build/
#   asan   the whole suite under AddressSanitizer and UBSan     build-asan/
#   tsan   the suite under ThreadSanitizer, but for the tests
#          labelled no_tsan                                     build-tsan/
#   fuzz   every fuzz target for a bounded time                 build-fuzz/
#   windows the program and every test but the Linux-only ones
#          cross-built for Windows with the kit, the tests run
#          under Wine                                           build-windows/
# TRADUTTORE_TEST_STAGES picks the stages, separated by blanks or commas
# (default: all, in this order). Extra arguments go to ctest in every stage.
# Every chosen stage runs; the script fails when any of them failed.
set -euo pipefail
TRADUTTORE_INSTALL_DEPS=test
source "$(dirname "${BASH_SOURCE[0]}")/build.sh"
source "$ROOT/scripts/audio-env.sh"
source "$ROOT/scripts/windows-env.sh"

ALL_STAGES=(format plain asan tsan fuzz windows)
SANITIZER_FILES="$ROOT/tests/sanitizers"

export QT_QPA_PLATFORM=offscreen
# Tests talk only to loopback fakes; keep any proxy out of their way.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
# The real endpoints must never be reached from a test.
unset TRADUTTORE_TRANSLATE_URL TRADUTTORE_TRANSLATE_KEY TRADUTTORE_TRANSLATE_CLIENT \
  TRADUTTORE_SPEECH_URL TRADUTTORE_SPEECH_KEY TRADUTTORE_TRANSLATE_ENGINE \
  TRADUTTORE_LIBRETRANSLATE_URL TRADUTTORE_LIBRETRANSLATE_KEY TRADUTTORE_TTS_ENGINE

run_ctest() {
  local dir="$1"
  shift
  audio_env_start
  local status=0
  ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" "$@" || status=$?
  audio_env_stop
  return "$status"
}

# Every C++ file of ours as .clang-format lays it out: reports the files that
# differ and changes nothing (clang-format -i FILE mends one).
stage_format() {
  local files
  mapfile -d '' files < <(cd "$ROOT" && find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
  (cd "$ROOT" && clang-format --dry-run --Werror "${files[@]}")
  echo "test.sh: format: ${#files[@]} files checked"
  # Every thread of the program starts in the background facility.
  local starts
  starts="$(cd "$ROOT" && grep -rnE 'std::(j?thread|async)\b|QThread::create|pthread_create|_beginthread|CreateThread' src \
    --include='*.cpp' --include='*.h' | grep -v '^src/platform/background_job\.' || true)"
  if [ -n "$starts" ]; then
    echo "test.sh: format: threads started outside src/platform/background_job.cpp:" >&2
    echo "$starts" >&2
    return 1
  fi
  # What differs by operating system lives in src/platform/<os>/ alone.
  local os_choices
  os_choices="$(cd "$ROOT" && grep -rnE '^\s*#\s*(if|ifdef|ifndef|elif).*\b(Q_OS_[A-Z0-9_]+|_WIN32|_WIN64|__linux__|__GLIBC__|__APPLE__|__unix__|_MSC_VER|__MINGW[A-Z0-9_]*)\b' \
    src --include='*.cpp' --include='*.h' | grep -vE '^src/platform/(linux|windows)/' || true)"
  if [ -n "$os_choices" ]; then
    echo "test.sh: format: choices of operating system outside src/platform/<os>/:" >&2
    echo "$os_choices" >&2
    return 1
  fi
  # No two files (a header and its source counted as one) include each other.
  (cd "$ROOT" && python3 scripts/include-cycles.py src)
}

# The build stages fail on any compiler warning (TRADUTTORE_WERROR).
stage_plain() {
  traduttore_build "$BUILD_DIR" -DTRADUTTORE_WERROR=ON
  run_ctest "$BUILD_DIR" "$@"
}

# clang, so that the whole suite is also built warning-clean by a second
# compiler. Leak stacks are unwound slowly but fully, so that a leak inside a
# system library is recognised by that library's frames.
stage_asan() {
  traduttore_build "$BUILD_DIR-asan" -DCMAKE_CXX_COMPILER=clang++ -DTRADUTTORE_SANITIZE=address \
    -DTRADUTTORE_BUILD_BENCH=OFF -DTRADUTTORE_WERROR=ON
  # libspeechd reads its long voice list very slowly through ASan's strstr.
  export ASAN_OPTIONS=detect_leaks=1:intercept_strstr=0:fast_unwind_on_malloc=0:detect_stack_use_after_return=1
  export LSAN_OPTIONS="suppressions=$SANITIZER_FILES/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1
  run_ctest "$BUILD_DIR-asan" "$@"
}

stages=()
# g++, whose ThreadSanitizer survives the tests that start other programs
# (clang 14's aborts after a fork; die_after_fork=0 lets a child that only
# execs go on). Qt is not instrumented: see tsan.supp.
stage_tsan() {
  traduttore_build "$BUILD_DIR-tsan" -DCMAKE_CXX_COMPILER=g++ -DTRADUTTORE_SANITIZE=thread \
    -DTRADUTTORE_BUILD_BENCH=OFF -DTRADUTTORE_WERROR=ON
  export TSAN_OPTIONS="suppressions=$SANITIZER_FILES/tsan.supp ignore_noninstrumented_modules=1 intercept_strstr=0 die_after_fork=0 second_deadlock_stack=1"
  run_ctest "$BUILD_DIR-tsan" -LE no_tsan "$@"
}

# TRADUTTORE_FUZZ_SECONDS (default 30) bounds each target; scripts/fuzz.sh
# runs them longer.
stage_fuzz() {
  traduttore_build "$BUILD_DIR-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DTRADUTTORE_BUILD_FUZZERS=ON \
    -DTRADUTTORE_BUILD_TESTS=OFF -DTRADUTTORE_BUILD_BENCH=OFF \
    -DTRADUTTORE_FUZZ_SECONDS="${TRADUTTORE_FUZZ_SECONDS:-30}"
  run_ctest "$BUILD_DIR-fuzz" "$@"
}

# Without the kit the stage is skipped, but not in CI (CI=true), where it fails.
stage_windows() {
  local kit
  if ! kit="$(windows_kit_dir)"; then
    if [ "${CI:-}" = "true" ]; then
      echo "windows: FAILED: no kit in CI" >&2
      return 1
    fi
    echo "windows: skipped" >&2
    return 0
  fi
  bash "$ROOT/scripts/install-deps.sh" windows
  local dir="$BUILD_DIR-windows"
  local dlls
  dlls="$(windows_dll_dirs "$kit")"
  "$kit/qt6-mingw/bin/qt-cmake" -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTRADUTTORE_BUILD_BENCH=OFF -DTRADUTTORE_WERROR=ON \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$ROOT/scripts/wine-run.sh;$dir/wine-prefix;$dlls" >/dev/null
  cmake --build "$dir" --parallel
  wine_env_start "$dir/wine-prefix"
  trap 'audio_env_stop; wine_env_stop' EXIT
  # The first Windows program starts Wine's own background services, which
  # would hold on to a test's output and keep ctest waiting: start them here.
  local version="$dir/wine-prefix/version.txt"
  "$ROOT/scripts/wine-run.sh" "$dir/wine-prefix" "$dlls" "$dir/traduttore.exe" --version \
    >"$version" 2>&1 </dev/null || true
  if ! grep -q "^traduttore " "$version"; then
    echo "windows: traduttore.exe --version under Wine printed:" >&2
    cat "$version" >&2
    return 1
  fi
  # Not yet right under Wine (see docs/windows.md): the fake server
  # sees a refused answer's connection close late.
  local not_yet="^(tst_http_client)$"
  local status=0
  # The engine contract's SAPI rows skip, saying this, when the engine lists no voice.
  export TRADUTTORE_TEST_NO_VOICES_BECAUSE="Wine has no SAPI voice (its stub voice is removed from the prefix)"
  run_ctest "$dir" -LE linux_only -E "$not_yet" "$@" || status=$?
  # The installer and the portable zip, installed, run and removed again in
  # the same prefix; the winget manifest checked against the installer.
  cmake --build "$dir" --target windows_installer
  local version
  version="$(windows_version "$dir")"
  python3 "$ROOT/packaging/windows/check-winget.py" "$dir/winget/$version" \
    "$dir/traduttore-$version-setup.exe" || status=1
  windows_installer_check "$dir" "$dlls" "$dir/traduttore-$version-setup.exe" \
    "$dir/traduttore-$version-portable.zip" || status=1
  return "$status"
}

IFS=$' \t,' read -r -a named <<<"${TRADUTTORE_TEST_STAGES:-${ALL_STAGES[*]}}"
for stage in "${named[@]}"; do
  [ -n "$stage" ] || continue
  case " ${ALL_STAGES[*]} " in
    *" $stage "*) ;;
    *)
      echo "test.sh: unknown stage '$stage' in TRADUTTORE_TEST_STAGES (known: ${ALL_STAGES[*]})" >&2
      exit 2
      ;;
  esac
  stages+=("$stage")
done
[ ${#stages[@]} -gt 0 ] || { echo "test.sh: TRADUTTORE_TEST_STAGES names no stage" >&2; exit 2; }

summary=()
failed=0
for stage in "${stages[@]}"; do
  echo "test.sh: stage $stage"
  start=$SECONDS
  # A subshell, so that a stage's failure under set -e ends only that stage
  # and its sanitizer settings stay its own.
  set +e
  (
    set -e
    trap audio_env_stop EXIT
    "stage_$stage" "$@"
  )
  status=$?
  set -e
  if [ "$status" -eq 0 ]; then
    summary+=("$stage: passed in $((SECONDS - start)) s")
  else
    summary+=("$stage: FAILED (status $status) after $((SECONDS - start)) s")
    failed=1
  fi
done
printf 'test.sh: %s\n' "${summary[@]}"
exit "$failed"
