#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks an installed Orlim under ROOT (a DESTDIR, or the Debian packages unpacked there) as a
# user meets it: the programs run from where they were installed, the window starts, the man
# pages render, the bash completion is found and completes, the desktop files are valid.
#   check_installed.sh ROOT VERSION
# The window's checks are left out when ROOT holds no window (a build without the GUI).
set -euo pipefail
root=$(realpath "$1")
version=$2
usr=$root/usr
cli=$usr/bin/orlim-cli
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- orlim-cli -------------------------------------------------------------------------------
[ -x "$cli" ] || { echo "FAIL: no $cli" >&2; exit 1; }
got=$("$cli" --version) || fail "orlim-cli --version exited with $?"
[ "$got" = "orlim-cli $version" ] || fail "orlim-cli --version printed '$got', not 'orlim-cli $version'"

# Key 1's address on Ethereum, as published for that key.
got=$(echo 0000000000000000000000000000000000000000000000000000000000000001 | "$cli" derive --network eth -)
[ "$got" = $'0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf\n0000000000000000000000000000000000000000000000000000000000000001' ] ||
  fail "derive printed '$got'"

# A short search whose match derive confirms.
if "$cli" search --network tron --prefix A --count 1 --threads 1 --duration 60 >"$work/found" 2>"$work/err"; then
  IFS=$'\t' read -r _ address key <"$work/found"
  [ "$(wc -l <"$work/found")" -eq 1 ] || fail "search printed $(wc -l <"$work/found") lines"
  [[ $address == TA* ]] || fail "search found '$address'"
  [ "$(echo "$key" | "$cli" derive --network tron - | head -n 1)" = "$address" ] ||
    fail "derive does not give the address search printed with its key"
else
  fail "search exited with $?: $(cat "$work/err")"
fi

# orlim-cli is for machines without a desktop: no graphical library.
if readelf -d "$cli" | grep -E 'NEEDED.*libQt6(Gui|Widgets|Qml|Quick)'; then fail "orlim-cli links a graphical library"; fi

# --- man pages -------------------------------------------------------------------------------
pages=(orlim-cli)
[ -x "$usr/bin/orlim" ] && pages+=(orlim)
for page in "${pages[@]}"; do
  file=$usr/share/man/man1/$page.1.gz
  if [ ! -f "$file" ]; then fail "no man page $file"; continue; fi
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" >"$work/page" 2>"$work/warnings" ||
    fail "man -l $page.1.gz exited with $?"
  [ ! -s "$work/warnings" ] || fail "man -l $page.1.gz warns: $(cat "$work/warnings")"
  grep -q "^NAME" "$work/page" && grep -q "$page $version" "$work/page" ||
    fail "man -l $page.1.gz has no NAME or no version $version"
done

# --- bash completion: found by bash-completion's own loader where it was installed ------------
got=$(XDG_DATA_DIRS=$usr/share bash --norc --noprofile -c '
  source /usr/share/bash-completion/bash_completion
  __load_completion orlim-cli || exit 3
  fn=$(complete -p orlim-cli | sed -E "s/.* -F ([^ ]+) .*/\1/")
  COMP_WORDS=(orlim-cli se); COMP_CWORD=1; COMP_LINE="orlim-cli se"; COMP_POINT=${#COMP_LINE}
  "$fn" orlim-cli se orlim-cli
  echo "${COMPREPLY[*]}"') || fail "the bash completion did not load ($?)"
[ "$got" = search ] || fail "bash completes 'orlim-cli se' to '$got', not 'search'"

# --- the window ------------------------------------------------------------------------------
if [ -x "$usr/bin/orlim" ]; then
  if readelf -d "$usr/bin/orlim" | grep -E 'NEEDED.*libmpi'; then fail "the window links MPI"; fi
  id=io.github.orlim.Orlim
  desktop-file-validate "$usr/share/applications/$id.desktop" || fail "desktop-file-validate"
  appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" >"$work/appstream" ||
    fail "appstreamcli validate: $(cat "$work/appstream")"
  [ -f "$usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
  for size in 16 24 32 48 64 128 256 512; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    file "$png" | grep -q "PNG image data, $size x $size" || fail "$png is not a $size-pixel PNG"
  done

  # Started as a user starts it, off-screen, with a home of its own; it has nothing to quit it
  # by, so it is ended after a few seconds, which it must still be running at (124). A QML
  # error leaves no window (status 1) or is printed with its qrc: address.
  home=$work/home
  mkdir -p "$home" && chmod 700 "$home"
  status=0
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home QT_QPA_PLATFORM=offscreen \
    QT_QUICK_BACKEND=software timeout -s TERM 5 "$usr/bin/orlim" >"$work/window" 2>&1 || status=$?
  [ "$status" -eq 124 ] || fail "the window ended with status $status before it was stopped: $(cat "$work/window")"
  if grep -E 'qrc:|QQmlApplicationEngine' "$work/window"; then fail "the window printed QML errors"; fi
fi

if ((failures)); then
  echo "$failures failed" >&2
  exit 1
fi
echo "installed Orlim $version under $root works"
