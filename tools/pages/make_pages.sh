#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the three information pages from their HTML sources and writes them as baseline JPEGs
# (8 bits, three components, 2x2 chroma subsampling) to assets/pages/.
# Needs (for this tool only): chromium, libjpeg-turbo-progs, netpbm, fonts-stix, fonts-liberation2.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
src="$root/assets/pages/src"
out="$root/assets/pages"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

render() {
  local name=$1 width=$2 height=$3
  local profile="$work/profile-$name"
  mkdir -p "$profile"
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --hide-scrollbars \
    --force-device-scale-factor=1 --user-data-dir="$profile" --window-size="$width,$height" \
    --screenshot="$work/$name.png" "file://$src/$name.html" >/dev/null 2>&1
  pngtopnm "$work/$name.png" > "$work/$name.ppm"
  local size
  size="$(head -c 64 "$work/$name.ppm" | tr -s ' \n' '  ' | cut -d' ' -f2,3)"
  if [ "$size" != "$width $height" ]; then
    echo "$name: rendered $size, expected $width $height" >&2
    exit 1
  fi
  cjpeg -quality 92 -sample 2x2 -baseline -optimize -outfile "$out/$name.jpg" "$work/$name.ppm"
  echo "$out/$name.jpg: ${width}x${height}"
}

render information 746 641
render instructions 746 301
render constants 746 243
