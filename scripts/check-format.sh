#!/usr/bin/env bash
# Checks that the C and C++ files (all tracked ones, or those named) are formatted as
# .clang-format says; lists each file that is not and fails if there is one.
#   scripts/check-format.sh [FILE...]
#   FIX=1 scripts/check-format.sh [FILE...]   formats them in place instead
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-clang-format-14}
command -v "$format" >/dev/null || { echo "check-format.sh: $format is not installed" >&2; exit 2; }
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
fi
if [ "${FIX:-0}" = 1 ]; then
  "$format" -i --style=file "${files[@]}"
  exit 0
fi
unformatted=0
for file in "${files[@]}"; do
  if ! "$format" --style=file --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "$file"
    unformatted=$((unformatted + 1))
  fi
done
echo "check-format.sh: $unformatted of ${#files[@]} files need formatting" >&2
[ "$unformatted" -eq 0 ]
