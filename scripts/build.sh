#!/usr/bin/env bash
# Configures and builds one variant into build/VARIANT (further arguments go to cmake --build,
# e.g. --target NAME):
#   debug    64-bit, AddressSanitizer and UndefinedBehaviorSanitizer, tests
#   i386     32-bit, the same sanitizers, tests
#   tsan     64-bit, ThreadSanitizer, tests
#   release  64-bit, optimised, the demo and the benchmarks
#   release32  32-bit, optimised, no sanitizers (what a 32-bit host loads), tests
#   clang    64-bit, built with clang (its warnings are errors too) with the address and undefined
#            sanitizers and libFuzzer's coverage, at -O1 with assertions: tests and the fuzz targets built
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
variant=${1:?usage: build.sh debug|i386|tsan|release|release32|clang}

case "$variant" in
  debug)   args=(-DCMAKE_BUILD_TYPE=Debug -DTERNION_SANITIZE=ON) ;;
  i386)    args=(-DCMAKE_BUILD_TYPE=Debug -DTERNION_SANITIZE=ON -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386.cmake") ;;
  tsan)    args=(-DCMAKE_BUILD_TYPE=Debug -DTERNION_TSAN=ON) ;;
  release) args=(-DCMAKE_BUILD_TYPE=Release -DTERNION_TESTS=OFF -DTERNION_BENCH=ON) ;;
  release32) args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386.cmake") ;;
  clang)   args=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1"
                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTERNION_SANITIZE=ON -DTERNION_FUZZ=ON) ;;
  *) echo "build.sh: unknown variant $variant" >&2; exit 2 ;;
esac

# Ninja compiles a target's sources while the libraries it links are still being linked,
# which keeps every core busy; a folder configured before keeps its generator.
dir="$root/build/$variant"
[ -f "$dir/CMakeCache.txt" ] || ! command -v ninja >/dev/null || args+=(-G Ninja)
jobs=${JOBS:-$(nproc)}
cmake -S "$root" -B "$dir" "${args[@]}" >/dev/null
cmake --build "$dir" -j "$jobs" "${@:2}"
