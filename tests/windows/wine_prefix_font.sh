#!/usr/bin/env bash
# Gives a Wine prefix of the tests the UI font the golden images were made with, WenQuanYi
# Micro Hei (fonts-wqy-microhei), in its fonts folder. The program takes a font of the fonts
# folder before any the desktop lists (Wine lists every font the host's fontconfig knows), so
# the fonts a host has besides change nothing under Wine.
#   wine_prefix_font.sh <prefix>
set -euo pipefail
prefix=$1
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
[ -f "$font" ] || { echo "wine prefix: $font is missing (scripts/install-deps)" >&2; exit 1; }
fonts=$prefix/drive_c/windows/Fonts
mkdir -p "$fonts"
cmp -s "$font" "$fonts/${font##*/}" || cp "$font" "$fonts/"
