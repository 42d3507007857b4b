#!/usr/bin/env bash
# Builds the release variant and draws the contact sheets into build/release/out/gallery/:
# each gallery program below writes its sheets (PNG) and measurements (text) there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release
bin="$root/build/release/bin"
out="$root/build/release/out/gallery"
mkdir -p "$out"

# One line per gallery program (bin/gallery_NAME OUTPUT_FOLDER).
galleries=(
  fonts        # fonts.png, fonts.txt
  primitives   # shapes.png, primitives.png, metrics.txt
  frames       # frames.png
  controls     # controls.png
  cursors      # cursors.png, cursors.txt
  knobs        # knobs.png
  buttons      # buttons.png
)

for gallery in "${galleries[@]}"; do
  "$bin/gallery_$gallery" "$out"
done
ls -1 "$out"
