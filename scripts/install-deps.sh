#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Runs apt only for what is missing, as root or through sudo.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang pkg-config
  qt6-base-dev qt6-declarative-dev qt6-speech-dev qt6-multimedia-dev
  libxkbcommon-dev
  libflac++-dev libwebrtc-audio-processing-dev libspeechd-dev
  libcurl4-openssl-dev zlib1g-dev
  qt6-speech-speechd-plugin qt6-qpa-plugins
  speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  pulseaudio pulseaudio-utils sox
  fonts-dejavu-core
  qt6-translations-l10n
  orca xvfb xdotool at-spi2-core dbus
  libqt6svg6
  desktop-file-utils appstream
  dpkg-dev file lintian
  imagemagick
  clang libclang-rt-14-dev llvm
)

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
