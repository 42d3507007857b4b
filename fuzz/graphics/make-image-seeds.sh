#!/usr/bin/env bash
# Writes the small seed images of the BMP, PNG and TGA fuzz targets with ImageMagick.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
im=/usr/bin/convert
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$im" -size 5x3 gradient:red-blue "$tmp/rgb.ppm"
"$im" -size 5x3 gradient:red-blue -alpha set -channel A -evaluate set 50% "$tmp/rgba.png"
mkdir -p "$here/FuzzBmp.seeds" "$here/FuzzPng.seeds" "$here/FuzzTga.seeds"
"$im" "$tmp/rgb.ppm" BMP3:"$here/FuzzBmp.seeds/b24.bmp"
"$im" "$tmp/rgb.ppm" -type Palette -compress RLE BMP3:"$here/FuzzBmp.seeds/rle8.bmp"
"$im" "$tmp/rgb.ppm" -colors 4 -type Palette -compress None BMP3:"$here/FuzzBmp.seeds/b4.bmp"
"$im" "$tmp/rgb.ppm" BMP2:"$here/FuzzBmp.seeds/core.bmp"
"$im" "$tmp/rgba.png" -define bmp3:alpha=true BMP3:"$here/FuzzBmp.seeds/b32.bmp"
"$im" "$tmp/rgba.png" PNG32:"$here/FuzzPng.seeds/rgba.png"
"$im" "$tmp/rgb.ppm" PNG24:"$here/FuzzPng.seeds/rgb.png"
"$im" "$tmp/rgb.ppm" -type Palette PNG8:"$here/FuzzPng.seeds/palette.png"
# Text and a colour profile: chunks the reader skips unread.
"$im" "$tmp/rgb.ppm" -set comment "seed" -define png:include-chunk=tEXt,zTXt,iCCP PNG24:"$here/FuzzPng.seeds/text.png"
"$im" "$tmp/rgb.ppm" -flip -orient BottomLeft "$here/FuzzTga.seeds/t24.tga"
"$im" "$tmp/rgba.png" -orient TopLeft "$here/FuzzTga.seeds/t32.tga"
