#!/usr/bin/env bash
# Renders the window's pictures and the application icon from their SVG sources, at the sizes the
# program and the desktop use, twice as large for screens of double density. Run it after a
# change to a source and commit what it writes; the build takes the pictures as they are.
# Needs rsvg-convert (librsvg2-bin), ImageMagick's convert and icotool (icoutils).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
sources="$here/pictures"
convert=/usr/bin/convert

for scale in 1 2; do
    suffix=$([ "$scale" = 2 ] && echo "@2x" || true)
    rsvg-convert -z "$scale" "$sources/banner.svg" |
        "$convert" png:- -quality 92 "$here/banner$suffix.jpg"
    # The client tab's smaller banner, drawn at its size rather than shrunk at every start.
    rsvg-convert -w $((215 * scale)) -h $((72 * scale)) "$sources/banner.svg" |
        "$convert" png:- -quality 92 "$here/banner-small$suffix.jpg"
    for direction in left right up down; do
        rsvg-convert -z "$scale" -o "$here/arrow-$direction$suffix.png" \
            "$sources/arrow-$direction.svg"
    done
done

icon="$here/../packaging/velmora.svg"
for size in 16 24 32 48 64 128 256; do
    mkdir -p "$here/../packaging/icons/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" -o "$here/../packaging/icons/${size}x${size}/velmora.png" \
        "$icon"
done

# The Windows program's icon, with every size; the largest as PNG, as Windows keeps it.
icons="$here/../packaging/icons"
icotool -c -o "$here/../packaging/velmora.ico" \
    "$icons"/{16x16,24x24,32x32,48x48,64x64,128x128}/velmora.png -r "$icons/256x256/velmora.png"
