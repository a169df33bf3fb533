#!/usr/bin/env bash
# Runs inside scripts/with-postgres.sh: gives a store benchmark an empty server database per size
# and runs it on the server. BENCH_PROGRAM names the benchmark (bench_billscreen unless given);
# extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${BENCH_PROGRAM:-bench_billscreen}
base=${KOVRANO_TEST_DATABASE%/*}
port=${base##*:}
for rows in 10 1000000; do
  "$KOVRANO_TEST_POSTGRES_BIN/createdb" -h 127.0.0.1 -p "$port" -U kovrano "${program}_$rows"
done
KOVRANO_BENCH_DATABASE="$base/${program}_%1" "build/bench/$program" "$@"
