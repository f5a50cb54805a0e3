#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the main job: oskwave on the
# built-in sample data.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build"
cd "$here"
"$here/build/tools/oskwave/oskwave" "$@"
