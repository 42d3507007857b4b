#!/usr/bin/env bash
# Configures and builds one variant into build/VARIANT:
#   debug    64-bit, AddressSanitizer and UndefinedBehaviorSanitizer, tests
#   i386     32-bit, the same sanitizers, tests
#   tsan     64-bit, ThreadSanitizer, tests
#   release  64-bit, optimised, the demo and the benchmarks
#   clang    64-bit, built with clang (its warnings are errors too), tests built
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
variant=${1:?usage: build.sh debug|i386|tsan|release|clang}

case "$variant" in
  debug)   args=(-DCMAKE_BUILD_TYPE=Debug -DTERNION_SANITIZE=ON) ;;
  i386)    args=(-DCMAKE_BUILD_TYPE=Debug -DTERNION_SANITIZE=ON -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386.cmake") ;;
  tsan)    args=(-DCMAKE_BUILD_TYPE=Debug -DTERNION_TSAN=ON) ;;
  release) args=(-DCMAKE_BUILD_TYPE=Release -DTERNION_TESTS=OFF -DTERNION_BENCH=ON) ;;
  clang)   args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "build.sh: unknown variant $variant" >&2; exit 2 ;;
esac

jobs=${JOBS:-$(nproc)}
cmake -S "$root" -B "$root/build/$variant" "${args[@]}" >/dev/null
cmake --build "$root/build/$variant" -j "$jobs"
