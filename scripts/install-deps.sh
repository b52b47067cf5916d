#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing, as root or through sudo.
#   install-deps.sh        what building and running the program need
#   install-deps.sh test   that, and what the tests, sanitizers and package checks need
#   install-deps.sh windows what the Windows cross-build, its tests under Wine and
#                           its installer need (with the kit of ../shared/windows-kit)
# Runs apt only when something is missing.
set -euo pipefail

# Building (compilers, Qt and the libraries, dpkg-buildflags, the PNG icons)
# and running (Qt's plug-ins and translations, speech-dispatcher with a voice,
# a font).
BUILD_AND_RUN=(
  cmake ninja-build g++ pkg-config dpkg-dev librsvg2-bin
  qt6-base-dev qt6-declarative-dev qt6-speech-dev qt6-multimedia-dev
  libxkbcommon-dev
  libflac++-dev libwebrtc-audio-processing-dev libspeechd-dev
  libcurl4-openssl-dev libproxy-dev
  libtesseract-dev libleptonica-dev tesseract-ocr-ita tesseract-ocr-eng tesseract-ocr-osd
  qt6-qpa-plugins libqt6svg6 qt6-translations-l10n
  speech-dispatcher speech-dispatcher-espeak-ng
  fonts-dejavu-core
)

# Testing: the private audio server and the speech played into it, Qt's
# speech-dispatcher plug-in, the screen reader and its X server, the desktop
# and package checks, the screenshot, clang with its sanitizer and fuzzer
# run-times, and Python for the include check.
TEST=(
  pulseaudio pulseaudio-utils sox espeak-ng
  qt6-speech-speechd-plugin
  orca xvfb xdotool at-spi2-core dbus
  desktop-file-utils appstream
  file lintian devscripts curl
  imagemagick
  clang libclang-rt-14-dev llvm clang-format python3
)

# The Windows stage: MinGW-w64 (posix threads) and the host Qt tools the
# kit's qt-cmake uses, Wine with an X server and an audio server to run the
# tests, NSIS for the installer, the icon tools, Qt's Italian catalogues and
# the fonts the picture-reading tests draw with.
WINDOWS=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-shadertools-dev
  wine nsis xvfb pulseaudio pulseaudio-utils
  librsvg2-bin imagemagick qt6-translations-l10n python3-yaml fonts-dejavu-core
)

case "${1:-}" in
  "") PACKAGES=("${BUILD_AND_RUN[@]}") ;;
  test) PACKAGES=("${BUILD_AND_RUN[@]}" "${TEST[@]}") ;;
  windows) PACKAGES=("${WINDOWS[@]}") ;;
  *)
    echo "install-deps.sh: unknown argument '$1' (none, test or windows)" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installo i pacchetti mancanti: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
