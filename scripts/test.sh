#!/usr/bin/env bash
# Installs what is missing, builds every variant and runs all tests of each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

echo "== release (build only: the demo and the benchmarks)"
"$root/scripts/build.sh" release

status=0
passed=0
failed=0

echo "== clang (build only: the same code under the other compiler's warnings)"
"$root/scripts/build.sh" clang

echo "== format"
"$root/scripts/check-format.sh" || status=1
for variant in debug i386 tsan; do
  echo "== $variant"
  "$root/scripts/build.sh" "$variant"
  log="$root/build/$variant/ctest.log"
  (cd "$root/build/$variant" && ctest --output-on-failure -j "${JOBS:-$(nproc)}") 2>&1 | tee "$log" || status=1
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  [ -n "$summary" ] || { echo "test.sh: no test summary for $variant" >&2; status=1; continue; }
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done
echo "tests: $passed passed, $failed failed"
exit $status
