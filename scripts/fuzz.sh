#!/usr/bin/env bash
# Builds the fuzz targets in the clang variant (address and undefined sanitizers, libFuzzer)
# and runs every target the build lists, each fuzz/<area>/Fuzz<Name>.cpp with its seeds in
# fuzz/<area>/Fuzz<Name>.seeds/:
#   scripts/fuzz.sh [SECONDS]   each target for SECONDS (default 60) on a fresh corpus copied from its seeds
#   scripts/fuzz.sh seeds       each target once over its seeds, as the test command does
# Reports each target's runs and any crash with the path of its reproducer; exits with 1
# when a target crashed or failed. JOBS targets run at a time (default: the cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-60}
case "$mode" in
  seeds) ;;
  *[!0-9]* | '') echo "usage: fuzz.sh [SECONDS|seeds]" >&2; exit 2 ;;
esac
"$root/scripts/install-deps.sh" "$root/scripts/packages.txt" "$root/scripts/packages-fuzz.txt"
"$root/scripts/build.sh" clang --target fuzz_all
dir="$root/build/clang"
runs="$dir/runs"
rm -rf "$runs"
mapfile -t targets <"$dir/fuzz/targets.tsv"

# One target: its corpus starts as a copy of the seeds; what it finds lands in crashes/.
run() {
  local name=$1 program=$2 seeds=$3 work="$runs/$1"
  cp -r "$seeds" "$work/corpus"
  local limit=(-max_total_time="$mode")
  [ "$mode" = seeds ] && limit=(-runs=0)
  "$program" "${limit[@]}" -artifact_prefix="$work/crashes/" "$work/corpus" >"$work/log" 2>&1
}

jobs=${JOBS:-$(nproc)}
[ "$mode" = seeds ] && echo "== fuzz: each target once over its seeds" || echo "== fuzz: each target for ${mode}s"
for line in "${targets[@]}"; do
  IFS=$'\t' read -r name program seeds <<<"$line"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  mkdir -p "$runs/$name/crashes"
  (if run "$name" "$program" "$seeds"; then echo 0; else echo $?; fi >"$runs/$name/status") &
done
wait

status=0
for line in "${targets[@]}"; do
  IFS=$'\t' read -r name _ _ <<<"$line"
  work="$runs/$name"
  count=$(grep -oE '^(#[0-9]+|Done [0-9]+ runs)' "$work/log" | tail -n 1 | grep -oE '[0-9]+' || echo 0)
  mapfile -t found < <(sed -nE 's/.*Test unit written to (.*)$/\1/p' "$work/log")
  code=$(cat "$work/status")
  if [ ${#found[@]} -gt 0 ]; then
    echo "$name: $count runs, CRASH, reproducer ${found[*]} (log $work/log)"
    status=1
  elif [ "$code" -ne 0 ]; then
    echo "$name: $count runs, FAILED with exit code $code (log $work/log)"
    status=1
  else
    echo "$name: $count runs, no crash"
  fi
done
exit $status
