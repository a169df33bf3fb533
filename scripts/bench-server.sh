#!/usr/bin/env bash
# Runs inside scripts/with-postgres.sh: gives the bill benchmark an empty server database per size
# and runs it on the server. Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${KOVRANO_TEST_DATABASE%/*}
port=${base##*:}
for rows in 10 1000000; do
  "$KOVRANO_TEST_POSTGRES_BIN/createdb" -h 127.0.0.1 -p "$port" -U kovrano "bench_$rows"
done
KOVRANO_BENCH_DATABASE="$base/bench_%1" build/bench/bench_billscreen "$@"
