#!/usr/bin/env bash
# Fails when a C++ source differs from what the checked-in .clang-format produces.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
if ! clang-format --dry-run --Werror $files; then
  echo "These files are not formatted: run clang-format -i on them." >&2
  exit 1
fi
