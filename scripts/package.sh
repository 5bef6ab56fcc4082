#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages orlim and orlim-cli from a clean release build (build/package,
# made anew) into a folder, dist/ unless one is given, then installs them into a scratch
# root and checks what they hold (tests/install/check_installed.sh), and runs lintian on them
# where it is installed.
#   scripts/package.sh [OUTPUT-FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-dist}")

scripts/install-deps.sh
rm -rf build/package
cmake --preset package >/dev/null
cmake --build --preset package
mkdir -p "$out"
cpack --preset package -B "$out"
rm -rf "$out/_CPack_Packages"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)
debs=("$out/orlim_${version}_"*.deb "$out/orlim-cli_${version}_"*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
tests/install/check_installed.sh "$root" "$version"

# The command-line package must install where no graphical library is.
if dpkg-deb -f "$out/orlim-cli_${version}_"*.deb Depends | grep -E -q 'libqt6(gui|widgets|quick|qml)'; then
  echo "orlim-cli depends on a graphical library" >&2
  exit 1
fi
# Errors fail the build of the packages; warnings and notes are printed to be judged.
lintian --info --fail-on error "${debs[@]}"
ls -l "${debs[@]}"
