#!/usr/bin/env bash
# Installs what is missing, builds the release variant and renders a short phrase that
# shows the synthesizer off into build/release/out/demo.wav, and the editor's picture with
# the first bar's sound into build/release/out/editor.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
host="$root/build/release/bin/ternion-host"
out="$root/build/release/out"
mkdir -p "$out"

# Four bars of two seconds: stereo-detuned saw and sub-octave square with opposite phase
# offsets; then oscillator 3 modulates their amplitude; then oscillator 2 turns to noise;
# then a wide chord with random stereo phases.
notes=(A3:0:0.45 C4:0.5:0.45 E4:1:0.45 A4:1.5:0.45
       F3:2:0.45 A3:2.5:0.45 C4:3:0.45 F4:3.5:0.45
       G3:4:0.45 B3:4.5:0.45 D4:5:0.45 G4:5.5:0.45
       A3:6:2:90 C4:6:2:90 E4:6:2:90 A4:6:2:90)
args=(--am
      --set "Osc 1 shape=3" --set "Osc 1 stereo detune=12" --set "Osc 1 stereo phase offset=32" --set "Osc 1 panning=-16"
      --set "Osc 2 shape=2" --set "Osc 2 coarse pitch=-12" --set "Osc 2 stereo detune=-12"
      --set "Osc 2 stereo phase offset=-32" --set "Osc 2 panning=16" --set "Osc 2 mix level=64"
      --set "Osc 3 shape=0" --set "Osc 3 coarse pitch=7" --set "Osc 3 mix level=0"
      --at "2:Osc 3 mix level=110"
      --at "4:Osc 3 mix level=0" --at "4:Osc 2 shape=5" --at "4:Osc 2 mix level=40"
      --at "6:Osc 2 shape=2" --at "6:Osc 2 mix level=64" --at "6:Stereo phase randomness=64"
      --at "6:Osc 1 stereo detune=25" --at "6:Osc 2 stereo detune=-25")
for note in "${notes[@]}"; do args+=(--note "$note"); done

"$host" render "${args[@]}" --release 0.4 -o "$out/demo.wav"
echo
"$host" analyze "$out/demo.wav" --from 0.05 --to 0.4
echo
# The editor as the first bar sets it (the settings above, before the changes over time).
patch=()
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --am) patch+=(--am) ;;
    --set) patch+=(--set "${args[i + 1]}"); i=$((i + 1)) ;;
    *) i=$((i + 1)) ;;
  esac
done
"$host" snapshot "${patch[@]}" -o "$out/editor.png"
echo "$out/editor.png"
