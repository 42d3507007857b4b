#!/usr/bin/env bash
# Installs what is missing, builds every variant and runs the tests of each; prints each
# stage's time at the end. A failing stage fails the run; the other stages still run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" "$root/scripts/packages.txt" "$root/scripts/packages-fuzz.txt"

status=0
passed=0
failed=0
times=()

# stage NAME COMMAND...: runs the command, notes its time and whether it failed.
stage() {
  local name=$1 start=$SECONDS result=ok
  shift
  echo "== $name"
  "$@" || { result=FAILED; status=1; }
  times+=("$(printf '%-34s %5ds  %s' "$name" $((SECONDS - start)) "$result")")
  [ "$result" = ok ]
}

# tests VARIANT [CTEST ARGUMENTS]: runs the variant's tests and adds up its summary.
tests() {
  local variant=$1 log="$root/build/$1/ctest.log" result=0
  shift
  (cd "$root/build/$variant" && ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@") 2>&1 | tee "$log" || result=1
  local summary
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  [ -n "$summary" ] || { echo "test.sh: no test summary for $variant" >&2; return 1; }
  local total bad
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  return $result
}

build() { "$root/scripts/build.sh" "$@"; }

stage "format" "$root/scripts/check-format.sh" || true
# Built only: the demo and the benchmarks.
stage "release: build" build release || true
# The same code under clang's warnings, and every fuzz target once over its seeds: a crash
# on a seed fails the run.
stage "clang: build" build clang && stage "clang: fuzz targets over their seeds" "$root/scripts/fuzz.sh" seeds || true
for variant in debug i386 tsan; do
  stage "$variant: build" build "$variant" && stage "$variant: tests" tests "$variant" || true
done
# What a 32-bit host loads, optimised and without sanitizers, where an ABI or aliasing
# fault shows: the host contract (the contract, raw host and boundary suites), the sound
# (the synth's, the signal library's and the rendering suites, ternion-host end to end).
contract='Contract|ContractLibrary|ContractGuard|HostLibrary|HostDeathTest|RawHost|Boundary|Wrapper'
sound='Params|MapNormalized|Voices|VoicesBeforeSampleRate|Oscillators|KernelSets|Random|State|Concurrency'
sound+='|RenderAllocations|Render|Envelope|Signal[A-Za-z]*|VectorEngine|Modes/BlendModeTest|Cli'
# Built: what a 32-bit host loads (the plug-in, its libraries and fonts, the LV2 bundle) and
# the programs that hold these suites (unit_tests also the contract library's and the
# synth's, platform_tests the signal library's binding, ternion-host the Cli test's); the
# other test programs and the galleries are built for 32 bits by i386.
release32=(ternion_plugin ternion_glyph_fonts ternion_lv2_bundle unit_tests contract_tests raw_host platform_tests
  signal_tests ternion-host cli_not_a_plugin_null cli_not_a_plugin_data)
stage "release32: build" build release32 --target "${release32[@]}" &&
  stage "release32: contract and sound tests" tests release32 -R "^($contract|$sound)\\." || true

echo "tests: $passed passed, $failed failed"
echo "stage times:"
printf '  %s\n' "${times[@]}"
echo "  total: $((SECONDS / 60))m$((SECONDS % 60))s"
exit $status
