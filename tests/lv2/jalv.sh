#!/usr/bin/env bash
# jalv.sh LV2_DIR TERNION_HOST PRELOAD: starts a JACK server on the dummy driver under a
# name of its own, runs jalv's console front end with the bundle, plays it a C4 from
# jack_midiseq and records a second of its output with jack_rec, ends jalv by closing
# its input and stops the server. Fails unless jalv exits cleanly and the recording
# holds the note.
set -uo pipefail
lv2dir=$1 ternion_host=$2 preload=$3
tools="jalv jack_connect jack_midiseq jack_rec"
source "$(dirname "$0")/jack-server.sh"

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
