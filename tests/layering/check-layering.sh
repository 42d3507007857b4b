#!/usr/bin/env bash
# check-layering.sh SOURCE ROOTS LAYERS roots|probes|headers
#   roots   lists the project folders and files each layer's target sees and the project targets it
#           links, and fails where they differ from the layering below
#   probes  compiles one include at a time with a target's own settings: an include of a
#           layer the target does not link must fail as a missing file, its own must compile
#   headers compiles every header of each layer of src/ alone with that layer's settings
set -uo pipefail
source_dir=$1 roots=$2 layers=$3 mode=$4

contract="src/plugin/KP_Def.h src/plugin/KP_PlugClass.h"

# The layers of src/, bottom to top: layer | what its include root links | what else it
# sees first (the libraries the plug-in loads by name: their declarations). Each layer links
# the one before it, so it sees every layer before it.
src_layers() {
  local fontlib=""
  [ -d "$source_dir/runtime/fontlib" ] && fontlib=runtime/fontlib
  cat <<TABLE
platform|src/platform|runtime/os runtime/vcl runtime/signal
lists|src/graphics/QuickLists.h|
services|src/windows/QuickDispMetrics.h src/windows/QuickTimers.h src/windows/TouchTools.h|$fontlib
graphics|src/graphics/DIBmp.h src/graphics/DIBmp src/graphics/Primitives.h src/graphics/Primitives src/graphics/QuickFont.h src/graphics/QuickFont|
controls|src/controls|
forms|src/windows/WPControl.h src/windows/WPControl src/windows/QuickPopup.h src/windows/QuickPopup src/windows/QuickScroller.h src/windows/QuickScroller|
wrapper|src/plugin/Boundary.h src/plugin/VclKestrelPlug.h|$contract
synth|src/synth|
editor|src/editor|
modules|src/plugin/Modules.h|
TABLE
}

# target | folders and files it sees | project targets it links
expected_roots() {
  cat <<TABLE
ternion_os|runtime/os|
ternion_vcl|runtime/os runtime/vcl|ternion_os
ternion_signal|runtime/os runtime/signal|ternion_os
ternion_hostlib|host runtime/os $contract|ternion_os
ternion-host|host runtime/os $contract|ternion_hostlib
TABLE
  local sees="" below=ternion_vcl all=""
  while IFS='|' read -r layer own more; do
    sees="$sees $more $own"
    echo "ternion_$layer|$sees|$below"
    [ "$layer" = synth ] && [ -f "$layers/ternion_lv2.layer" ] && echo "ternion-list-params|$sees|ternion_$layer"
    below=ternion_$layer all="$all $below"
  done < <(src_layers)
  # The plug-in takes every object of every layer.
  echo "ternion_plugin|$sees|ternion_vcl $all"
  [ -f "$layers/ternion_fontlib.layer" ] && echo "ternion_fontlib|runtime/fontlib runtime/os|ternion_os"
  if [ -f "$layers/ternion_lv2.layer" ]; then
    echo "ternion_lv2|host runtime/os $contract|ternion_hostlib"
    echo "ternion-lv2-turtle|host runtime/os $contract|ternion_hostlib"
  fi
  return 0
}

# target | include | ok or missing
probes() {
  cat <<'TABLE'
ternion_os|os/Gdi.h|ok
ternion_os|vcl/Classes.h|missing
ternion_os|signal/IppDefs.h|missing
ternion_os|graphics/DIBmp.h|missing
ternion_os|host/lib/Host.h|missing
ternion_vcl|vcl/Classes.h|ok
ternion_vcl|signal/IppDefs.h|missing
ternion_vcl|graphics/DIBmp.h|missing
ternion_vcl|plugin/KP_Def.h|missing
ternion_signal|signal/IppDefs.h|ok
ternion_signal|vcl/Classes.h|missing
ternion_signal|graphics/DIBmp.h|missing
ternion_platform|platform/DSP_IPP.h|ok
ternion_platform|graphics/QuickLists.h|missing
ternion_lists|graphics/QuickLists.h|ok
ternion_lists|windows/QuickTimers.h|missing
ternion_services|windows/TouchTools.h|ok
ternion_services|graphics/DIBmp.h|missing
ternion_services|windows/WPControl.h|missing
ternion_graphics|windows/QuickDispMetrics.h|ok
ternion_graphics|controls/QuickControls.h|missing
ternion_controls|graphics/Primitives.h|ok
ternion_controls|windows/WPControl.h|missing
ternion_controls|windows/QuickPopup.h|missing
ternion_forms|windows/QuickPopup.h|ok
ternion_forms|plugin/VclKestrelPlug.h|missing
ternion_wrapper|plugin/VclKestrelPlug.h|ok
ternion_wrapper|synth/TestPlug.h|missing
ternion_synth|synth/TestPlug.h|ok
ternion_synth|editor/SynthForm.h|missing
ternion_synth|editor/SynthRes.h|missing
ternion_editor|editor/SynthForm.h|ok
ternion_editor|plugin/Modules.h|missing
ternion_modules|plugin/Modules.h|ok
ternion_modules|host/lib/Host.h|missing
ternion_hostlib|host/lib/Host.h|ok
ternion_hostlib|plugin/KP_PlugClass.h|ok
ternion_hostlib|plugin/VclKestrelPlug.h|missing
ternion_hostlib|graphics/DIBmp.h|missing
ternion_hostlib|vcl/Classes.h|missing
ternion_hostlib|signal/IppDefs.h|missing
TABLE
  if [ -f "$layers/ternion_lv2.layer" ]; then
    printf '%s\n' "ternion_lv2|host/lv2/Instrument.h|ok" "ternion_lv2|plugin/KP_PlugClass.h|ok" \
      "ternion_lv2|synth/ParamTable.h|missing" "ternion_lv2|plugin/VclKestrelPlug.h|missing" \
      "ternion_lv2|vcl/Classes.h|missing"
  fi
  if [ -f "$layers/ternion_fontlib.layer" ]; then
    printf '%s\n' "ternion_fontlib|os/WinTypes.h|ok" "ternion_fontlib|graphics/DIBmp.h|missing" \
      "ternion_fontlib|vcl/Classes.h|missing" "ternion_fontlib|signal/IppDefs.h|missing"
  fi
  return 0
}

field() { sed -n "s/^$2 //p" "$layers/$1.layer"; }
split() { tr '|' '\n' <<<"$1" | sed '/^$/d'; }

# The project paths an include folder makes visible: itself when it lies in the tree, or
# what the links of a generated include root point to.
visible() {
  local folder=$1
  case "$folder" in
    "$roots"/*)
      find "$folder" -type l | while read -r link; do
        target=$(readlink -f "$link")
        echo "${target#"$source_dir"/}"
      done ;;
    "$source_dir"/*) echo "${folder#"$source_dir"/}" ;;
  esac
}

sorted() { tr ' ' '\n' <<<"$*" | sed '/^$/d' | sort -u | tr '\n' ' '; }

check_roots() {
  local status=0
  # A relative include walks around the roots; in src/ an include without its folder finds
  # a neighbour of another layer.
  if grep -rnE '#include "\.\./' "$source_dir/src" "$source_dir/runtime" "$source_dir/host"; then
    echo "FAIL: relative includes above" >&2
    status=1
  fi
  if grep -rnE '#include "[^/"]+"' "$source_dir/src"; then
    echo "FAIL: includes without their folder above" >&2
    status=1
  fi
  while IFS='|' read -r target want_sees want_links; do
    [ -f "$layers/$target.layer" ] || { echo "FAIL: no settings for $target" >&2; status=1; continue; }
    sees=$(split "$(field "$target" includes)" | while read -r folder; do visible "$folder"; done)
    links=$(split "$(field "$target" links)" | grep -E '^ternion' | grep -v '_headers$')
    sees=$(sorted $sees) links=$(sorted $links)
    printf '%-16s sees  %s\n%-16s links %s\n' "$target" "$sees" "" "$links"
    if [ "$sees" != "$(sorted $want_sees)" ]; then
      echo "FAIL: $target should see $(sorted $want_sees)" >&2
      status=1
    fi
    if [ "$links" != "$(sorted $want_links)" ]; then
      echo "FAIL: $target should link $(sorted $want_links)" >&2
      status=1
    fi
  done < <(expected_roots)
  return $status
}

# compile TARGET HEADER FILE: compiles FILE, an include of HEADER alone, with the target's own
# settings and prints what the compiler says; its status is the compiler's.
compile() {
  local target=$1 header=$2 file=$3 flags args=()
  read -r -a flags <<<"$(field "$target" flags)"
  while read -r folder; do args+=("-I$folder"); done < <(split "$(field "$target" includes)")
  while read -r definition; do args+=("-D$definition"); done < <(split "$(field "$target" definitions)")
  printf '#include "%s"\n' "$header" >"$file"
  "$(field "$target" compiler)" "${flags[@]}" -std=c++20 -fsyntax-only "${args[@]}" "$file" 2>&1
}

# Whether the compiler's output says the header is not found (as GCC or clang say it).
missing() { grep -qF -e "$1: No such file or directory" -e "'$1' file not found"; }

check_probes() {
  local status=0 work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  while IFS='|' read -r target header want; do
    output=$(compile "$target" "$header" "$work/probe.cpp")
    result=$?
    if [ "$want" = ok ] && [ $result -eq 0 ]; then
      echo "ok       $target includes $header"
    elif [ "$want" = missing ] && [ $result -ne 0 ] && missing "$header" <<<"$output"; then
      echo "refused  $target includes $header"
    else
      echo "FAIL: $target including $header should be $want:" >&2
      echo "$output" | head -n 5 >&2
      status=1
    fi
  done < <(probes)
  return $status
}

# Every header of a layer of src/ compiles alone with that layer's settings: it includes what it
# needs, and nothing of a layer above. Four at a time.
check_headers() {
  local status=0 work count=0
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  while IFS='|' read -r layer _; do
    while read -r header; do
      count=$((count + 1))
      { compile "ternion_$layer" "$header" "$work/$count.cpp" >"$work/$count.out" ||
          echo "FAIL: $header does not compile alone in ternion_$layer:" >>"$work/$count.out"; } &
      echo "ternion_$layer $header" >"$work/$count.name"
      [ $((count % 4)) -ne 0 ] || wait
    done < <(cd "$roots/$layer" && find -L . -name '*.h' | sed 's|^\./||' | sort)
  done < <(src_layers)
  wait
  for ((i = 1; i <= count; i++)); do
    if grep -q '^FAIL' "$work/$i.out"; then
      grep '^FAIL' "$work/$i.out" >&2
      grep -v '^FAIL' "$work/$i.out" | head -n 5 >&2
      status=1
    else
      echo "alone    $(cat "$work/$i.name")"
    fi
  done
  [ $count -gt 0 ] || { echo "FAIL: no headers found below $roots" >&2; status=1; }
  return $status
}

case "$mode" in
  roots) check_roots ;;
  probes) check_probes ;;
  headers) check_headers ;;
  *) echo "check-layering.sh: unknown mode $mode" >&2; exit 2 ;;
esac
