#!/usr/bin/env bash
# Sets up, builds and starts Kovrano on the embedded SQLite store.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/kovrano "$@"
