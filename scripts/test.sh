#!/usr/bin/env bash
# Installs what is missing, builds every variant and runs all tests of each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

status=0
for variant in debug i386 tsan; do
  echo "== $variant"
  "$root/scripts/build.sh" "$variant"
  (cd "$root/build/$variant" && ctest --output-on-failure -j "${JOBS:-$(nproc)}") || status=1
done
echo "== release (build only)"
"$root/scripts/build.sh" release
exit $status
