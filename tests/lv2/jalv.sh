#!/usr/bin/env bash
# jalv.sh LV2_DIR PRELOAD: starts a JACK server on the dummy driver under a name of its
# own, runs jalv's console front end with the bundle for a second, asks it to quit, and
# stops the server. Fails unless jalv exits cleanly.
set -uo pipefail
lv2dir=$1 preload=$2
for tool in jackd jalv; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
export JACK_DEFAULT_SERVER="ternion-lv2-$$-$RANDOM"
export JACK_NO_AUDIO_RESERVATION=1
work=$(mktemp -d)
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
cleanup() {
  kill "$jackd_pid" 2>/dev/null
  wait "$jackd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do
  jack_lsp >/dev/null 2>&1 && break
  kill -0 "$jackd_pid" 2>/dev/null || { cat "$work/jackd.log"; echo "FAIL: jackd did not start" >&2; exit 1; }
  sleep 0.1
done
(sleep 1; echo quit) | LV2_PATH="$lv2dir" LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 \
  timeout 20 jalv -n "ternion-test" urn:ternion:lv2 >"$work/jalv.log" 2>&1
status=$?
cat "$work/jalv.log"
if [ $status -ne 0 ]; then
  echo "FAIL: jalv exited with $status" >&2
  exit 1
fi
if grep -qE 'ternion.lv2:|runtime error|Sanitizer' "$work/jalv.log"; then
  echo "FAIL: problems reported while running" >&2
  exit 1
fi
grep -q 'polyphony = 64' "$work/jalv.log" || { echo "FAIL: jalv did not show the plug-in's controls" >&2; exit 1; }
