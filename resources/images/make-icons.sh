#!/usr/bin/env bash
# Regenerates the committed multi-size .ico files from their SVG sources.
# Needs librsvg2-bin and imagemagick; the build itself does not.
#
# The configurator's window icon stops at 128 px: Qt decodes every size of
# it while the first window is built, and the 256 px entry (a PNG inside
# the .ico) cost as much as all the others together. Desktops take their
# large icons from the installed hicolor theme instead.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for name in vorlan2 dfu_icon; do
    sizes=(16 24 32 48 64 128 256)
    [ "$name" = vorlan2 ] && sizes=(16 24 32 48 64 128)
    pngs=()
    for s in "${sizes[@]}"; do
        rsvg-convert -w "$s" -h "$s" "$name.svg" -o "$tmp/$name-$s.png"
        pngs+=("$tmp/$name-$s.png")
    done
    convert "${pngs[@]}" "$name.ico"
done
