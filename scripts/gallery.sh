#!/usr/bin/env bash
# Draws the contact sheets into build/release/out/gallery/ for a person to judge: builds
# the release variant, then runs every gallery program listed here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
programs=(
  primitivesgallery   # shapes.png, primitives.png, metrics.txt
)
JOBS=${JOBS:-3} "$root/scripts/build.sh" release
out="$root/build/release/out/gallery"
mkdir -p "$out"
for program in "${programs[@]}"; do
  "$root/build/release/bin/$program" "$out"
done
echo "gallery: $out"
