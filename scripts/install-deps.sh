#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages that building, running and testing Orlim need.
# Only packages that are missing are installed, so a second run costs nothing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # crypto and QR code libraries
  libsecp256k1-dev libssl-dev libcrypto++-dev libqrencode-dev
  # SIMD with run-time dispatch for the vector kernel of the batched multiplier
  libhwy-dev
  # searches that span many machines
  openmpi-bin libopenmpi-dev
  # Qt 6: widgets-free Qt Quick with Material controls and native dialogs
  qt6-base-dev qt6-declarative-dev qt6-translations-l10n qt6-qpa-plugins
  libqt6svg6
  # the icon's sizes, rendered from its SVG at build time
  librsvg2-bin
  qml6-module-qtqml-workerscript qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-templates qml6-module-qtquick-window
  qml6-module-qtquick-dialogs qml6-module-qtqml qml6-module-qtcore
  qml6-module-qttest qml6-module-qt-labs-folderlistmodel libgl1-mesa-dri
  # fonts for the five interface languages
  fonts-noto-core fonts-noto-cjk fonts-thai-tlwg
  # the Debian packages (scripts/package.sh) and the checks of what they install
  dpkg-dev file fakeroot lintian desktop-file-utils appstream man-db bash-completion
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev zbar-tools xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
