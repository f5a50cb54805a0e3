#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from .clang-format (clang-format 14);
# prints each file that differs. Usage: scripts/check_format.sh [clang-format binary]
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-clang-format}
git ls-files -z '*.h' '*.hpp' '*.c' '*.cc' '*.cpp' |
    xargs -0 -r "$tool" --dry-run --Werror
echo "check_format: every tracked C/C++ file is formatted"
