#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a finished build into a fresh root (cmake --install with DESTDIR, prefix /usr as
# in the packages) and checks what a user gets there. Builds nothing.
#   install_test.sh BUILD-DIR VERSION
set -euo pipefail
here=$(dirname "$0")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$1" --prefix /usr >/dev/null
"$here/check_installed.sh" "$root" "$2"
