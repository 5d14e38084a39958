#!/usr/bin/env bash
# Renders the program icon and the vault pictures from the SVG sources in this folder into
# web/icons/ (PNG, 16/32/48/128 px) and web/vault-art/ (WebP, 256 px). The outputs are committed,
# so only someone changing a picture needs these tools (Debian: librsvg2-bin, webp).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web="$here/../../web"
mkdir -p "$web/icons" "$web/vault-art"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for size in 16 32 48 128; do
  rsvg-convert --width "$size" --height "$size" --format png "$here/icon.svg" --output "$web/icons/icon-$size.png"
done

for source in "$here"/vault-*.svg; do
  name=$(basename "$source" .svg)
  rsvg-convert --width 256 --height 256 --format png "$source" --output "$work/$name.png"
  cwebp -quiet -q 88 -alpha_q 100 -m 6 "$work/$name.png" -o "$web/vault-art/$name.webp"
done
