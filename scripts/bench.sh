#!/usr/bin/env bash
# Builds and runs every benchmark, writes bench/RESULTS.md, and exits non-zero when a ratio
# misses its target. Extra arguments go to every benchmark program.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || exit 1
export QT_QPA_PLATFORM=offscreen
out=bench/RESULTS.md
cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
{
  echo "# Benchmark results"
  echo
  echo "Run on $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores of: ${cpu:-unknown processor}."
  echo
} > "$out"
status=0
# Each run: a name and the command; the bill screen runs a second time on a throwaway
# PostgreSQL server.
runs=()
for prog in build/bench/bench_*; do
  [ -f "$prog" ] && [ -x "$prog" ] || continue
  runs+=("$(basename "$prog")|$prog")
done
runs+=("bench_billscreen on PostgreSQL|scripts/with-postgres.sh scripts/bench-server.sh")
runs+=("bench_orders on PostgreSQL|env BENCH_PROGRAM=bench_orders scripts/with-postgres.sh scripts/bench-server.sh")
for run in "${runs[@]}"; do
  name=${run%%|*}
  read -r -a command <<<"${run#*|}"
  echo "== $name"
  log=$(mktemp)
  # The console reporter colours its lines; the results keep plain text.
  "${command[@]}" --benchmark_color=false "$@" 2>&1 | sed -u 's/\x1b\[[0-9;]*m//g' | tee "$log"
  rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || status=1
  {
    echo "## $name"
    echo
    echo '```'
    grep -E '^(ratio|BM_|rows per second)' "$log" | grep -vE '_(mean|stddev|cv) ' || true
    echo '```'
    echo
  } >> "$out"
  rm -f "$log"
done
echo
grep '^ratio' "$out"
# The status follows the ratios themselves as well: one missed or not measured fails the run.
if grep '^ratio' "$out" | awk '$3 == "missing" || $3 + 0 > $6 + 0 { bad = 1 } END { exit !bad }'; then
  status=1
fi
exit $status
