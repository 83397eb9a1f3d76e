#!/usr/bin/env bash
# Installs every Debian package the project needs, only when something is missing.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev qt6-translations-l10n
  libgtest-dev libbenchmark-dev
  xvfb xauth x11-apps xdotool imagemagick fonts-dejavu-core fonts-liberation
  clang libclang-rt-14-dev
  gcc-avr avr-libc binutils-avr arduino-core-avr avrdude
  libsimavr-dev simavr libelf-dev
  socat
  dbus-daemon  # the start test runs the program on a session bus of its own
  dpkg-dev file
  libxcb1-dev
  libfontconfig-dev  # the start reads the font configuration on a second thread
  g++-mingw-w64-x86-64-posix  # the Windows syntax check
  libgsl-dev  # curve fitting
  qt6-httpserver-dev qt6-websockets-dev libqrencode-dev  # the class view's server and QR code
  chromium  # the class view's page is tested in a real browser
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
