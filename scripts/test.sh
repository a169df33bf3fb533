#!/usr/bin/env bash
# Sets up, builds and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-format.sh
export QT_QPA_PLATFORM=offscreen
cd build
# Every suite over the store runs on SQLite and, on a throwaway server, on PostgreSQL.
../scripts/with-postgres.sh ctest --output-on-failure -j "$(nproc)"
