#!/usr/bin/env bash
# Runs ternion-host as a user would and checks what it prints and writes.
set -uo pipefail
host=$1
dir=$2/cli-test
null_plugin=$3
data_plugin=$4
rm -rf "$dir"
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

# ---- hostile files and arguments: never an abort, a hang or a false success ----

out=$dir/out
mkdir -p "$out"

# check NAME EXIT PATTERN ABSENT COMMAND...: the command exits with EXIT and says PATTERN;
# ABSENT (unless -) does not exist afterwards, and no temporary file is left in $out.
check() {
  local name=$1 code=$2 pattern=$3 absent=$4
  shift 4
  local output status leftovers
  output=$(timeout 60 "$@" 2>&1)
  status=$?
  leftovers=$(find "$out" -name '.*' -type f)
  if [ "$status" -eq "$code" ] && grep -Eq -- "$pattern" <<<"$output" && { [ "$absent" = - ] || [ ! -e "$absent" ]; } &&
    [ -z "$leftovers" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name: expected exit $code and /$pattern/, got exit $status from: $*"
    echo "$output"
    [ "$absent" != - ] && [ -e "$absent" ] && echo "  $absent was left behind"
    [ -n "$leftovers" ] && echo "  left behind: $leftovers"
  fi
  rm -f "$out"/*.wav "$out"/*.state
}

# piped FILE COMMAND...: the file through a pipe, so its length is unknown until it ends.
piped=(bash -c 'cat "$1" | "${@:2}"' -)

# A copy of a WAV file whose data chunk claims LENGTH bytes (four bytes, octal escapes).
lying_wav() {
  cp "$dir/short.wav" "$2"
  printf "$1" | dd of="$2" bs=1 seek=40 conv=notrunc status=none
}
"$host" render --note A4:0:0.2 --release 0.1 --format pcm16 -o "$dir/short.wav" >/dev/null
lying_wav '\377\377\377\377' "$dir/unknown.wav"
lying_wav '\360\377\377\177' "$dir/lying.wav"
head -c 20000 "$dir/short.wav" >"$dir/cut.wav"
# An AU file whose header leaves the length unknown: 0.3 s of 16-bit stereo silence.
{ printf '.snd\0\0\0\30\377\377\377\377\0\0\0\3\0\0\254\104\0\0\0\2'; head -c 52920 /dev/zero; } >"$dir/unknown.au"
# Allocations the size of what a header claims end the program under the sanitizers.
capped=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=1024"
  "TSAN_OPTIONS=${TSAN_OPTIONS:+$TSAN_OPTIONS:}max_allocation_size_mb=1024")
# A note after 4,000,000 ticks of 1/960 s: past the hour.
printf 'MThd\0\0\0\6\0\0\0\1\1\340MTrk\0\0\0\17\201\364\222\0\220\74\144\203\140\74\0\0\377\57\0' >"$dir/late.mid"
mkfifo "$dir/fifo.reg"
echo old >"$dir/earlier.wav"

w=$out/out.wav
r=(render --note C4:0:0.5)
# name                               exit pattern                                                 absent  command
check "MIDI note past an hour"          1 "late.mid: a note at 4166.* s; starts and lengths are 0 to 3600 s" "$w" "$host" render --midi "$dir/late.mid" -o "$w"
check "MIDI file that never ends"       1 "cannot read /dev/zero: not a regular file" "$w"  "$host" render --midi /dev/zero -o "$w"
check "render longer than WAV holds"    1 "the render lasts 7200 s; a pcm24 WAV file at 384000 Hz holds at most 1864.* s" "$w" \
  "$host" render --note C4:0:3600 --release 3600 --rate 384000 -o "$w"
check "render to a full device"         1 "cannot write /dev/full: No space left on device" -  "$host" "${r[@]}" -o /dev/full
check "render into a missing folder"    1 "cannot write $out/none/out.wav: No such file or directory" "$out/none" "$host" "${r[@]}" -o "$out/none/out.wav"
check "render onto a folder"            1 "cannot write $out: it is a folder" -  "$host" "${r[@]}" -o "$out"
check "render cut short by a file limit" 1 "cannot write $dir/earlier.wav: File too large" - \
  bash -c 'ulimit -f 64; trap "" XFSZ; exec "$@"' - "$host" render --note C4:0:2 -o "$dir/earlier.wav"
check "an earlier file stays as it was"  0 "^old$" -  cat "$dir/earlier.wav"
ln -sf "$dir/linked.state" "$dir/link.state"
check "state saved through a link"      0 "Saved 92 bytes to $dir/link.state" - \
  "$host" state --save "$dir/link.state"
check "the link still names the file"   0 "^92 $dir/linked.state$" -  bash -c 'test -L "$1" && wc -c "$2"' - "$dir/link.state" "$dir/linked.state"
check "state saved to a full device"    1 "cannot write /dev/full: No space left on device" -  "$host" state --save /dev/full
check "render to a device"              0 "Wrote /dev/null" -  "$host" "${r[@]}" -o /dev/null
for option in "--gain nan" "--gain inf" "--gain -1" "--sustain nan" "--sustain 2" "--attack nan" "--decay nan" \
  "--release nan" "--release 1e15" "--release 1e300"; do
  set -- $option
  check "option $option"                2 "^$1: Value $2 is not a finite number from 0 to" "$w"  "$host" "${r[@]}" "$1" "$2" -o "$w"
done
check "analyze window of NaN"           2 "^--from: Value nan is not a finite number 0 or more" -  "$host" analyze "$dir/short.wav" --from nan
check "analyze window of infinity"      2 "^--to: Value inf is not a finite number 0 or more" -  "$host" analyze "$dir/short.wav" --to inf
for input in unknown.wav:0.300 lying.wav:0.300 cut.wav:0.113 unknown.au:0.300; do
  check "analyze a pipe of ${input%:*}"  0 "/dev/stdin: 44100 Hz, 2 channels, ${input#*:} s" - \
    "${capped[@]}" "${piped[@]}" "$dir/${input%:*}" "$host" analyze /dev/stdin
done
check "plug-in that makes no object"    1 "the plug-in $null_plugin made no plug-in object" "$w"  "$host" --plugin "$null_plugin" "${r[@]}" -o "$w"
check "plug-in whose export is data"    1 "the plug-in $data_plugin exports CreatePlugInstance, but not as a function" - \
  "$host" --plugin "$data_plugin" info
png=$out/editor.png
check "snapshot of the editor"          0 "Wrote the editor \(558 x 389\) to $png" -  "$host" snapshot --set "Osc 2 shape=5" -o "$png"
check "the snapshot is a PNG of 558 x 389" 0 "^89504e470d0a1a0a0000000d494844520000022e00000185$" - \
  bash -c 'head -c 24 "$1" | od -An -tx1 | tr -d " \n"; echo' - "$png"
check "snapshot into a missing folder"  1 "cannot write $out/none/editor.png: No such file or directory" "$out/none" \
  "$host" snapshot -o "$out/none/editor.png"
check "snapshot of a plug-in that makes no object" 1 "the plug-in $null_plugin made no plug-in object" "$out/no.png" \
  "$host" --plugin "$null_plugin" snapshot -o "$out/no.png"
check "snapshot needs a file"           2 "--output is required" -  "$host" snapshot
check "show without a display"         1 "show needs a display, and DISPLAY is not set" - \
  env -u DISPLAY -u TERNION_DISPLAY "$host" show
check "show on a display that does not answer" 1 "show needs a display, and the one at DISPLAY=:65000 does not answer" - \
  env -u TERNION_DISPLAY DISPLAY=:65000 "$host" show
check "show kept from the display"      1 "show needs a display, and TERNION_DISPLAY=headless asks for none" - \
  env TERNION_DISPLAY=headless "$host" show
check "show --headless"                 2 "show needs a display: --headless" -  "$host" --headless show
check "setting outside the range"       0 "warning: \"Osc 1 shape=99\": 99 is outside the parameter's range 0\.\.6" - \
  "$host" state --set "Osc 1 shape=99"
check "the plug-in's answer stays"      0 " 1  Osc 1 shape +99" -  "$host" state --set "Osc 1 shape=99"
check "mix level of INT_MAX"            0 "2147483647 is outside the parameter's range 0\.\.128" - \
  "$host" state --set "Osc 2 mix level=2147483647"
check "automation outside the range"    0 "\"0.1:Osc 1 fine pitch=-101\": -101 is outside the parameter's range -100\.\.100" - \
  "$host" "${r[@]}" --at "0.1:Osc 1 fine pitch=-101" -o /dev/null
check "settings in range say nothing"   0 "^State: " -  "$host" state --set "Osc 1 shape=6" --set "Osc 2 mix level=0"
for registry in "$dir" /dev/zero "$dir/fifo.reg"; do
  check "registry file $registry"       0 "registry file $registry: not a regular file" - \
    env TERNION_REGISTRY="$registry" TERNION_DEBUG=1 "$host" info
done

# ---- hostile states, FIFOs, signals, odd sound files ----

# A state of version 12 (92 bytes) whose 21 values and 4 flags are all made of BYTE.
filled_state() { { printf '\14\0\0\0'; head -c 88 /dev/zero | tr '\0' "$1"; } >"$2"; }
filled_state '\177' "$dir/huge.state"
filled_state '\200' "$dir/least.state"
# Oscillator 2 a fifth up at a mix level of INT32_MAX: oscillator 1 takes 1 − that.
{ printf '\14\0\0\0'; head -c 24 /dev/zero; printf '\377\377\377\177\0\0\0\0\0\0\0\0\7\0\0\0'; head -c 48 /dev/zero; } >"$dir/loud.state"
head -c 91 "$dir/huge.state" >"$dir/short.state"
head -c 44 /dev/zero >"$dir/old.state"
mkfifo "$dir/fifo.state" "$dir/fifo.mid"
# A registry whose system fonts folder holds a FIFO for every font the editor asks for.
mkdir -p "$dir/fifo-fonts"
for font in "$(dirname "$host")"/Fonts/* "$(dirname "$host")"/Artwork/Fonts/*; do mkfifo "$dir/fifo-fonts/$(basename "$font")"; done
sed "s|^\"Fonts\"=.*|\"Fonts\"=\"$dir/fifo-fonts\"|" "$(dirname "$host")/registry.reg" >"$dir/fifo-fonts.reg"
printf 'MThd\0\0\0\6\0\0\0\1\1\340MTrk\0\0\0\4\0\377\57\0' >"$dir/silent.mid"
# Stereo 32-bit float WAV files of four frames: NaNs on the left, and one loud at +6 dBFS.
float_wav() { { printf 'RIFF\104\0\0\0WAVEfmt \20\0\0\0\3\0\2\0\104\254\0\0\40\142\5\0\10\0\40\0data\40\0\0\0'; printf "$1"; } >"$2"; }
half='\0\0\0\77' minus='\0\0\0\277' nan='\0\0\300\177' two='\0\0\0\100'
float_wav "$nan$half$half$half$nan$minus$minus$minus" "$dir/nan.wav"
float_wav "$half$two$half$two$minus$two$minus$two" "$dir/loud.wav"
# 1024 channels of 16-bit silence, 8 frames: 16 KiB.
{ printf 'RIFF\44\100\0\0WAVEfmt \20\0\0\0\1\0\0\4\104\254\0\0\0\40\142\5\0\10\20\0data\0\100\0\0'; head -c 16384 /dev/zero; } >"$dir/wide.wav"
small=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=64"
  "TSAN_OPTIONS=${TSAN_OPTIONS:+$TSAN_OPTIONS:}max_allocation_size_mb=64")
in_range="both +peak (0\.[0-9]{4}|1\.0000) "
# name                               exit pattern                                                 absent  command
check "a huge mix level is said"        0 "loud.state: \"Osc 2 mix level\" 2147483647 is outside the parameter's range 0\.\.128: restored as 128" - \
  "$host" "${r[@]}" --state "$dir/loud.state" -o /dev/null
check "a huge mix level plays in range" 0 "$in_range" - "$host" "${r[@]}" --state "$dir/loud.state" -o /dev/null
for state in huge least; do
  check "$state values play in range"   0 "$in_range" - "$host" "${r[@]}" --state "$dir/$state.state" -o /dev/null
done
check "every value out of range is said" 0 "\"Stereo phase randomness\" 2139062143 is outside the parameter's range 0\.\.64: restored as 64" - \
  "$host" state --state "$dir/huge.state"
check "what is restored is in range"    0 " 6  Osc 2 mix level +128$" -  "$host" state --state "$dir/huge.state"
check "a state in range says nothing"   0 "^State: " -  "$host" state --state "$dir/old.state"
check "a state too short"               1 "short.state is no state of any known version \(91 bytes\)" "$w" \
  "$host" "${r[@]}" --state "$dir/short.state" -o "$w"
check "a state that never ends"         1 "cannot read /dev/zero: not a regular file" -  "$host" state --state /dev/zero
check "a state from a FIFO"             1 "cannot read $dir/fifo.state: not a regular file" "$w" \
  "$host" "${r[@]}" --state "$dir/fifo.state" -o "$w"
check "a MIDI file from a FIFO"         1 "cannot read $dir/fifo.mid: not a regular file" "$w" \
  "$host" render --midi "$dir/fifo.mid" -o "$w"
check "fonts that are FIFOs"            0 "cannot open font file \"$dir/fifo-fonts/arial.ttf\" \(not a regular file\)" - \
  env TERNION_REGISTRY="$dir/fifo-fonts.reg" TERNION_DEBUG=1 "$host" info
check "a MIDI file without notes"       1 "silent.mid holds no notes: nothing to render" "$w" \
  "$host" render --midi "$dir/silent.mid" -o "$w"
check "analyze NaN samples"             0 "warning: channel 1 holds 2 samples that are no finite number" - \
  "$host" analyze "$dir/nan.wav"
check "analyze measures the rest"       0 "channel 1: peak 0\.5000 \(-6\.0 dBFS\), RMS 0\.5000" -  "$host" analyze "$dir/nan.wav"
check "analyze says what clips"         0 "warning: channel 2 clips: its peak 6\.0 dBFS is above full scale" - \
  "$host" analyze "$dir/loud.wav"
check "analyze in full scale is quiet"  0 "correlation" -  bash -c '! "$@" 2>&1 | grep warning && "$@"' - "$host" analyze "$dir/short.wav"
check "analyze 1024 channels streams"   0 "channel 1024: peak 0\.0000" -  "${small[@]}" "$host" analyze "$dir/wide.wav"

# signalled SIGNAL: a render the signal ends once its temporary file exists leaves none.
signalled() {
  env --default-signal=INT,TERM,HUP "$host" render --note C4:0:3600 --rate 8000 -o "$out/long.wav" >/dev/null 2>&1 &
  local pid=$! tries=0
  while [ -z "$(find "$out" -name '.long.wav.*')" ] && [ $tries -lt 6000 ] && kill -0 $pid 2>/dev/null; do
    sleep 0.01
    tries=$((tries + 1))
  done
  kill -"$1" $pid
  wait $pid
  echo "exit $?"
}
export -f signalled
export host out
for signal in INT TERM HUP; do
  check "SIG$signal during a render"    0 "^exit $((128 + $(kill -l $signal)))$" "$out/long.wav" \
    bash -c 'signalled "$1"' - $signal
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
