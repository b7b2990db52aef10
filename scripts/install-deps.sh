#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Idempotent and quiet when everything is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev clang-format
  libgtest-dev libbenchmark-dev
  qt6-base-dev libfluidsynth-dev fluidsynth timgm6mb-soundfont
  libzip-dev zipcmp zipmerge ziptool zip unzip p7zip-full
  xvfb xauth poppler-utils fonts-dejavu-core fonts-liberation2
  python3 python3-mido python3-aiosmtpd python3-numpy midicsv openssl qtkeychain-qt6-dev
  desktop-file-utils xdg-utils binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 python3-pefile
  pulseaudio pulseaudio-utils
  dbus-daemon dbus-bin playerctl
  openttd-openmsx planetblupi-music-midi abcmidi
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
