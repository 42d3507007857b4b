#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined sanitizers, libFuzzer) and runs
# each for SECONDS seconds (default 60). Not part of the test command.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" "$root/scripts/packages.txt" "$root/scripts/packages-fuzz.txt"
seconds=${SECONDS_PER_TARGET:-60}
dir="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTERNION_SANITIZE=ON -DTERNION_TESTS=OFF -DTERNION_FUZZ=ON >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target fuzz_all
shopt -s nullglob
for target in "$dir"/bin/Fuzz*; do
  name=$(basename "$target")
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  seeds=("$root"/fuzz/*/"$name".seeds)
  echo "== $name for ${seconds}s"
  "$target" -max_total_time="$seconds" "$corpus" "${seeds[@]}"
done
