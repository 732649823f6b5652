#!/usr/bin/env bash
# Regenerates the committed multi-size .ico files from their SVG sources.
# Needs librsvg2-bin and imagemagick; the build itself does not.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for name in vorlan2 dfu_icon; do
    pngs=()
    for s in 16 24 32 48 64 128 256; do
        rsvg-convert -w $s -h $s "$name.svg" -o "$tmp/$name-$s.png"
        pngs+=("$tmp/$name-$s.png")
    done
    convert "${pngs[@]}" "$name.ico"
done
