#!/usr/bin/env bash
# jalv-ui.sh LV2_DIR PRELOAD: jalv.gtk3, which embeds X11 UIs through suil, with the
# bundle's UI on a private Xvfb and a JACK dummy server:
#   1. the editor appears inside jalv's window at its size, and the screen shows its face;
#   2. a drag with xdotool on Osc 2 mix level raises the port, as the state jalv saves
#      (File > Save) holds it, and jalv opening that state shows the knob where it was left;
#   3. ports set from jalv move their controls (a knob, the coarse value, a switch) and
#      nothing else, whether set at its start (-c) or, the knob and the coarse value, by a
#      preset chosen from its menu while the editor is shown (the same pictures both ways).
# Fails when jalv reports a problem of the plug-in or a sanitizer.
set -uo pipefail
lv2dir=$1 preload=$2
tools="jalv.gtk3 Xvfb xdotool xwininfo import compare convert"
source "$(dirname "$0")/jack-server.sh"

# The server writes the display number it chose to the descriptor it is given; it must not
# reset when jalv, its last client, goes, or the next jalv may find no server to connect to.
Xvfb -displayfd 9 -screen 0 1600x1200x24 -nolisten tcp -noreset 9>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.1; done
grep -q . "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$work/display")
export HOME=$work/home GSETTINGS_BACKEND=memory  # GTK keeps nothing outside the test's folder
mkdir -p "$HOME"
away() { xdotool mousemove 1500 1100; }

# jalv with the bundle; sets `jalv_pid`, `editor` (the editor's window) and `ex`, `ey`
# (its place on the screen) once the editor is inside jalv's window.
start_jalv() {
  LV2_PATH="$lv2dir:$work/presets" LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 \
    timeout 60 jalv.gtk3 --jack-name ternion-ui "$@" urn:ternion:lv2 >>"$work/jalv.log" 2>&1 &
  jalv_pid=$!
  pids+=($jalv_pid)
  editor=""
  for _ in $(seq 200); do
    top=$(xwininfo -root -children 2>/dev/null | awk '/"Ternion": \("jalv.gtk3"/ { print $1; exit }')
    [ -n "$top" ] && editor=$(xwininfo -tree -id "$top" 2>/dev/null | awk '/"SynthForm"/ { print $1; exit }')
    [ -n "$editor" ] && break
    sleep 0.1
  done
  [ -n "$editor" ] || fail "no editor inside jalv's window"
  info=$(xwininfo -id "$editor")
  ex=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
  ey=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
  size=$(awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h }' <<<"$info")
}

stop_jalv() {
  kill "$jalv_pid"
  wait "$jalv_pid"
  local status=$?
  [ $status -eq 0 ] || fail "jalv exited with $status"
}

# The editor's area W H X Y (its own coordinates) once the screen stops changing there.
shot() {
  local file=$work/$1.png previous=$work/previous.png
  import -window root -crop "$2x$3+$((ex + $4))+$((ey + $5))" +repage "$previous"
  for _ in $(seq 50); do
    sleep 0.2
    import -window root -crop "$2x$3+$((ex + $4))+$((ey + $5))" +repage "$file"
    [ "$(compare -metric AE "$file" "$previous" null: 2>&1)" = 0 ] && return 0
    cp "$file" "$previous"
  done
  fail "the editor's area $2x$3+$4+$5 keeps changing"
}
differing() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1; }
# Pixels of a picture within 12% of a colour (marked magenta, the rest black, then counted).
count_near() {
  convert "$work/$1.png" -fuzz 12% -fill magenta -opaque "$2" -fuzz 0 -fill black +opaque magenta \
    -fill white -opaque magenta -format '%[fx:mean*w*h]' info:
}
# The areas of the controls, W H X Y.
knob="70 70 487 122" coarse="70 70 302 14" switch="34 34 152 159" title="129 72 424 303"

# A preset for jalv's menu: three ports and nothing of the plug-in's own state. jalv sorts
# its menu by label: this one's comes after the bundle's own presets.
mkdir -p "$work/presets/loud.lv2"
preset='<urn:ternion:test#loud> a pset:Preset ; lv2:appliesTo <urn:ternion:lv2>'
prefixes='@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .'
printf '%s\n%s ; rdfs:seeAlso <loud.ttl> .\n' "$prefixes" "$preset" >"$work/presets/loud.lv2/manifest.ttl"
printf '%s\n%s ; rdfs:label "Zz loud" ;\n  lv2:port [ lv2:symbol "osc2_mix_level" ; pset:value 128.0 ] ,\n' \
  "$prefixes" "$preset" >"$work/presets/loud.lv2/loud.ttl"
printf '    [ lv2:symbol "osc1_coarse_pitch" ; pset:value 12.0 ] .\n' >>"$work/presets/loud.lv2/loud.ttl"

# 1. Inside jalv's window, at its size, the editor's face.
away
start_jalv
[ "$size" = 558x389 ] || fail "the editor is $size inside jalv's window"
shot face 558 389 0 0
glow=$(count_near face "rgb(255,168,48)")
echo "jalv-ui.sh: the editor shows at $ex,$ey; $glow pixels of the shape cells' glow"
[ "${glow%.*}" -gt 100 ] || fail "the editor's face is not on the screen"
for area in knob coarse switch title; do shot "default-$area" ${!area}; done

# 2. A drag up the knob, saved by jalv and opened again.
xdotool mousemove $((ex + 522)) $((ey + 157)) && sleep 0.3 && xdotool mousedown 1
for step in $(seq 10); do sleep 0.1; xdotool mousemove $((ex + 522)) $((ey + 157 - 5 * step)); done
sleep 0.3
xdotool mouseup 1
# The editor puts the pointer back where the drag began once it takes the release in.
for _ in $(seq 50); do
  sleep 0.1
  [ "$(xdotool getmouselocation --shell | grep -E '^(X|Y)=' | tr '\n' ' ')" = "X=$((ex + 522)) Y=$((ey + 157)) " ] && break
done
# The knob keeps the focus, which shows, until a click elsewhere takes it.
xdotool mousemove $((ex + 270)) $((ey + 375)) click 1
away
shot dragged $knob
[ "$(differing dragged default-knob)" -gt 20 ] || fail "the drag did not move the knob"
xdotool mousemove 100 10 key ctrl+s
dialog=""
for _ in $(seq 100); do
  dialog=$(xdotool search --name "^Save State$" 2>/dev/null | head -1)
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || fail "jalv shows no dialog to save its state"
xdotool windowfocus --sync "$dialog" mousemove --window "$dialog" 300 300
sleep 0.5
xdotool type --delay 50 "$work/saved"
sleep 1  # the dialog takes the name in, completions included
xdotool key Return
for _ in $(seq 100); do [ -f "$work/saved/state.ttl" ] && break; sleep 0.1; done
[ -f "$work/saved/state.ttl" ] || fail "jalv saved no state"
level=$(awk '/lv2:symbol "osc2_mix_level"/ { getline; print $2 }' "$work/saved/state.ttl")
echo "jalv-ui.sh: jalv saved Osc 2 mix level $level after the drag"
awk -v v="$level" 'BEGIN { exit !(v > 64 && v <= 128) }' || fail "the drag did not raise the port (it holds $level)"
stop_jalv

start_jalv -l "$work/saved"
shot opened $knob
[ "$(differing opened dragged)" -eq 0 ] || fail "the knob of the state opened again is not where the drag left it"

# 3. Ports set from jalv: a preset from its menu while the editor is shown (its last item),
# then at its start.
xdotool mousemove 70 12 click 1
# Found once its place and size stay the same: a menu of many presets grows as it maps.
menu="" seen=""
for _ in $(seq 50); do
  menu=$(xwininfo -root -children | awk '/\("jalv.gtk3"/ && !/"Ternion"/ { split($(NF - 1), g, /[x+]/); if (g[1] > 100) { print $NF " " $(NF - 1); exit } }')
  [ -n "$menu" ] && [ "$menu" = "$seen" ] && break
  seen=$menu
  sleep 0.1
done
[ -n "$menu" ] && [ "$menu" = "$seen" ] || fail "jalv's Presets menu did not open"
read -r _ geometry <<<"$menu"
IFS='x+' read -r mw mh mx my <<<"$geometry"
xdotool mousemove $((mx + 40)) $((my + mh - 12)) click 1
away
for area in knob coarse title; do shot "live-$area" ${!area}; done
stop_jalv

start_jalv -c osc2_mix_level=128 -c osc1_coarse_pitch=12 -c invert2=1
for area in knob coarse switch title; do shot "set-$area" ${!area}; done
for area in knob coarse switch; do
  [ "$(differing "set-$area" "default-$area")" -gt 20 ] || fail "the $area did not move for its port"
done
for area in knob coarse; do
  [ "$(differing "live-$area" "set-$area")" -eq 0 ] || fail "the $area shows otherwise for the preset"
done
[ "$(differing set-title default-title)" -eq 0 ] || fail "the title changed with the ports"
stop_jalv

if grep -qE 'ternion\.lv2|runtime error|Sanitizer' "$work/jalv.log"; then fail "problems reported while running"; fi
echo "jalv-ui.sh: passed"
