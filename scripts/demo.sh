#!/usr/bin/env bash
# Installs what is missing, builds the release variant and runs the demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
"$root/build/release/bin/ternion-host" info
