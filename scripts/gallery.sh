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
  scrollers    # scrollers.png
  menus        # menus.png
)

for gallery in "${galleries[@]}"; do
  "$bin/gallery_$gallery" "$out"
done

# The editor at three main PPI settings (editor-96.png, editor-144.png, editor-192.png): the
# staged registry with the setting added, as a user's registry file would hold it.
registry=$(mktemp)
trap 'rm -f "$registry"' EXIT
for ppi in 96 144 192; do
  { cat "$bin/registry.reg"
    printf '\n[HKEY_CURRENT_USER\\Software\\Lumenfold\\Shared\\General]\n"Main PPI"=dword:%08x\n' "$ppi"
  } >"$registry"
  TERNION_REGISTRY="$registry" "$bin/ternion-host" snapshot -o "$out/editor-$ppi.png" >/dev/null
done
ls -1 "$out"
