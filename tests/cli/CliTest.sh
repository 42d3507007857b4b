#!/usr/bin/env bash
# Runs ternion-host as a user would and checks what it prints and writes.
set -uo pipefail
host=$1
dir=$2/cli-test
mkdir -p "$dir"
failed=0
passed=0

# expect NAME PATTERN COMMAND...: the command succeeds and its output matches PATTERN.
expect() {
  local name=$1 pattern=$2
  shift 2
  local output
  if output=$("$@" 2>&1) && grep -Eq -- "$pattern" <<<"$output"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name: expected /$pattern/ from: $*"
    echo "$output"
  fi
}

# refuse NAME PATTERN COMMAND...: the command fails and says PATTERN.
refuse() {
  local name=$1 pattern=$2
  shift 2
  local output
  if ! output=$("$@" 2>&1) && grep -Eq -- "$pattern" <<<"$output"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name: expected a failure saying /$pattern/ from: $*"
    echo "$output"
  fi
}

expect "state with flags" "version 12, inverted: 2, AM on" \
  "$host" state --set "Osc 1 coarse pitch=-3" --invert 2 --am --save "$dir/a.state"
expect "saved state size" "Saved 92 bytes" "$host" state --state "$dir/a.state" --save "$dir/b.state"
cmp -s "$dir/a.state" "$dir/b.state" && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAILED: a state reloaded and saved differs"; }
expect "state lists parameters by name" " 2  Osc 1 coarse pitch +-3" "$host" state --state "$dir/a.state"

expect "render notes" "2 notes, 0\.850 s \(40800 frames\) at 48000 Hz" \
  "$host" render --state "$dir/a.state" --note C5:0:0.5 --note G5:0.2:0.3:90 --rate 48000 -o "$dir/notes.wav"
# C5 three semitones down is A4.
expect "pitch of the render" "channel 1: .*strongest 440\.0[0-9] Hz" "$host" analyze "$dir/notes.wav" --from 0.05 --to 0.19
expect "stereo correlation" "correlation 1\.0000" "$host" analyze "$dir/notes.wav" --to 0.19
refuse "a window past the end" "is empty" "$host" analyze "$dir/notes.wav" --from 1e30

# A format-0 file: C4 for a quarter note, then E4 (480 ticks per quarter, 120 beats per minute).
printf 'MThd\0\0\0\6\0\0\0\1\1\340MTrk\0\0\0\24\0\220\74\144\203\140\74\0\0\100\132\203\140\200\100\0\0\377\57\0' >"$dir/two.mid"
expect "render a MIDI file" "2 notes, 1\.350 s" "$host" render --midi "$dir/two.mid" --supersample --format float -o "$dir/midi.wav"
expect "automation" "Wrote" "$host" render --note A4:0:1 --at "0.5:Osc 1 coarse pitch=12" -o "$dir/auto.wav"
expect "automation raises the pitch" "strongest 880\.0[0-9] Hz" "$host" analyze "$dir/auto.wav" --from 0.6 --to 0.9
expect "automation after the end" "Wrote" "$host" render --note A4:0:1 --at "3000:Osc 1 coarse pitch=12" -o "$dir/late.wav"
expect "automation after the end never applies" "strongest 440\.0[0-9] Hz" "$host" analyze "$dir/late.wav" --from 0.1 --to 0.4

refuse "unknown parameter" "no parameter is called \"Nope\"" "$host" render --note C4:0:1 --set "Nope=1" -o "$dir/x.wav"
refuse "automation past an hour" "an automation is SECONDS" "$host" render --note A4:0:1 --at "1e300:Osc 1 coarse pitch=12" -o "$dir/x.wav"
refuse "note past an hour" "0 to 3600" "$host" render --note C4:1e300:1 -o "$dir/x.wav"
refuse "bad note" "\"C4:0\": a note is" "$host" render --note C4:0 -o "$dir/x.wav"
refuse "nothing to render" "give --note or --midi" "$host" render -o "$dir/x.wav"
printf 'MThd\0\0\0\6\0\0\0\1\1\340MTrk\0\0\0\50\0' >"$dir/cut.mid"
refuse "cut MIDI file" "cut short" "$host" render --midi "$dir/cut.mid" -o "$dir/x.wav"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
