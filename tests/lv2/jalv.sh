#!/usr/bin/env bash
# jalv.sh LV2_DIR TERNION_HOST PRELOAD: starts a JACK server on the dummy driver under a
# name of its own, runs jalv's console front end with the bundle, plays it a C4 from
# jack_midiseq and records a second of its output with jack_rec, ends jalv by closing
# its input and stops the server. Fails unless jalv exits cleanly and the recording
# holds the note.
set -uo pipefail
lv2dir=$1 ternion_host=$2 preload=$3
# JACK keeps its server slots in /dev/shm and a server that died without stopping keeps
# its slot: where the system allows it, the test runs with a /dev/shm of its own.
if [ -z "${TERNION_JACK_PRIVATE_SHM:-}" ] && command -v unshare >/dev/null; then
  export TERNION_JACK_PRIVATE_SHM=1
  if [ "$(id -u)" -eq 0 ]; then private=(unshare --mount --propagation private); else
    private=(unshare --user --map-root-user --mount --propagation private); fi
  if "${private[@]}" sh -c 'mount -t tmpfs tmpfs /dev/shm' 2>/dev/null; then
    exec "${private[@]}" bash -c 'mount -t tmpfs tmpfs /dev/shm && exec bash "$0" "$@"' "$0" "$@"
  fi
fi
for tool in jackd jalv jack_lsp jack_connect jack_midiseq jack_rec; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (jackd2, jalv)"; exit 77; }
done
export JACK_NO_AUDIO_RESERVATION=1
work=$(mktemp -d)
pids=()
cleanup() {
  exec 7>&- 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  # A server that does not stop within a few seconds is killed, so the test never hangs here.
  for _ in $(seq 30); do
    alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ $alive -eq 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for log in "$work"/*.log; do echo "== $log"; cat "$log"; done; exit 1; }

wait_for_port() {
  for _ in $(seq 100); do
    timeout 5 jack_lsp 2>/dev/null | grep -qx "$1" && return 0
    sleep 0.1
  done
  fail "no port $1"
}
# JACK keeps a few server slots in shared memory and frees a dead server's slot only for a
# server of the same name, so the test takes the first free name of a small fixed set:
# servers killed earlier never use up the slots.
started=0
for slot in 0 1 2 3; do
  export JACK_DEFAULT_SERVER="ternion-lv2-test-$slot"
  timeout 5 jack_lsp >/dev/null 2>&1 && continue  # a live server of that name: another run's
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
  jackd_pid=$!
  for _ in $(seq 50); do
    kill -0 "$jackd_pid" 2>/dev/null || break
    timeout 5 jack_lsp 2>/dev/null | grep -qx system:playback_1 && { started=1; break; }
    sleep 0.1
  done
  [ $started -eq 1 ] && { pids+=("$jackd_pid"); break; }
  kill "$jackd_pid" 2>/dev/null
  wait "$jackd_pid" 2>/dev/null
done
[ $started -eq 1 ] || fail "no JACK server could be started"
echo "jalv.sh: server $JACK_DEFAULT_SERVER running"

mkfifo "$work/input"
LV2_PATH="$lv2dir" LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 \
  timeout 30 jalv -n ternion-test urn:ternion:lv2 <"$work/input" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 7>"$work/input"
wait_for_port ternion-test:midi_in
echo "jalv.sh: jalv running"
jack_midiseq seq 24000 0 60 12000 >"$work/midiseq.log" 2>&1 7>&- &
pids+=($!)
wait_for_port seq:out
timeout 10 jack_connect seq:out ternion-test:midi_in || fail "cannot connect the sequencer"
timeout 10 jack_rec -f "$work/out.wav" -d 1 ternion-test:out_left ternion-test:out_right >"$work/rec.log" 2>&1 7>&- ||
  fail "jack_rec did not record"
echo "jalv.sh: recorded"
exec 7>&-  # jalv ends at the end of its input
wait "$jalv_pid"
status=$?
cat "$work/jalv.log"
[ $status -eq 0 ] || fail "jalv exited with $status"
if grep -qE 'ternion.lv2:|runtime error|Sanitizer' "$work/jalv.log"; then fail "problems reported while running"; fi
grep -q 'polyphony = 64' "$work/jalv.log" || fail "jalv did not show the plug-in's controls"
analysis=$(timeout 30 "$ternion_host" analyze "$work/out.wav") || fail "cannot read the recording"
echo "$analysis"
# A C4 (261.63 Hz) at a level well above silence, on the first channel.
awk '/channel 1:/ { peak = $4; for (i = 1; i <= NF; ++i) if ($i == "strongest") f = $(i + 1) }
     END { exit !(peak > 0.02 && f > 259 && f < 264) }' <<<"$analysis" || fail "the recording does not hold the note"
