#!/usr/bin/env bash
# validate.sh LV2_VALIDATE BUNDLE: the bundle's Turtle (manifest, description, presets)
# against the installed LV2 schemas; any error or warning fails.
set -uo pipefail
validate=$1 bundle=$2
output=$("$validate" "$bundle"/*.ttl 2>&1)
status=$?
echo "$output" | grep -v '^Skipping file'
if [ $status -ne 0 ] || grep -qiE 'error:|warning:' <<<"$output" || ! grep -q 'Found 0 errors' <<<"$output"; then
  echo "FAIL: lv2_validate found problems in $bundle" >&2
  exit 1
fi
