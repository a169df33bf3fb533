#!/usr/bin/env bash
# Many terminals on one PostgreSQL server at once: for 1, 4, 16 and 32 simulated terminals
# (processes), each opening its own table's order, sending three rounds of 3 lines and settling,
# ORDERS times, prints per count the bills per second and the p50/p99 of a round and of a settle,
# then the ratios of 32 terminals' p99 to one's, and checks that no line was lost and no bill or
# ticket number was given twice. Exits non-zero when a check or a ratio fails.
#
#   scripts/bench-terminals.sh [ORDERS]     (20 unless given)
set -uo pipefail
cd "$(dirname "$0")/.."
if [ -z "${KOVRANO_TEST_DATABASE:-}" ]; then
  scripts/setup.sh >/dev/null || exit 1
  exec scripts/with-postgres.sh "$0" "$@"
fi
orders=${1:-20}
base=${KOVRANO_TEST_DATABASE%/*}
port=${base##*:}
export PGPASSWORD
status=0
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
printf '%-10s %14s %12s %12s %12s %12s\n' terminals "bills/second" "round p50" "round p99" \
  "settle p50" "settle p99"
for count in 1 4 16 32; do
  db="terminals_$count"
  "$KOVRANO_TEST_POSTGRES_BIN/createdb" -h 127.0.0.1 -p "$port" -U kovrano "$db"
  export KOVRANO_BENCH_DATABASE="$base/$db"
  # The store is made by one terminal before the others start.
  build/bench/terminal_sim 0 0 >/dev/null || { echo "the store could not be made" >&2; exit 1; }
  start=$(date +%s.%N)
  pids=()
  for t in $(seq 1 "$count"); do
    build/bench/terminal_sim "$t" "$orders" >"$results/$count.$t" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || { echo "a terminal failed" >&2; status=1; }
  done
  end=$(date +%s.%N)
  cat "$results/$count".* >"$results/all.$count"
  python3 - "$results/all.$count" "$start" "$end" "$count" "$orders" >>"$results/table" <<'PY'
import sys
lines = open(sys.argv[1]).read().split()
steps = {"round": [], "settle": []}
for kind, value in zip(lines[0::2], lines[1::2]):
    steps[kind].append(int(value) / 1000.0)
def pct(values, p):
    values = sorted(values)
    if not values:
        return float("nan")
    return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))]
seconds = float(sys.argv[3]) - float(sys.argv[2])
bills = len(steps["settle"])
print(f'{sys.argv[4]} {bills / seconds:.1f} {pct(steps["round"], 50):.2f} {pct(steps["round"], 99):.2f} '
      f'{pct(steps["settle"], 50):.2f} {pct(steps["settle"], 99):.2f}')
PY
  tail -n 1 "$results/table" | awk '{printf "%-10s %14s %9s ms %9s ms %9s ms %9s ms\n", $1, $2, $3, $4, $5, $6}'
  # Nothing lost, nothing given twice.
  check() {
    PGOPTIONS="-c search_path=bills" "$KOVRANO_TEST_POSTGRES_BIN/psql" -h 127.0.0.1 -p "$port" \
      -U kovrano -d "$db" -tAc "$1"
  }
  lines=$(check 'SELECT COUNT(*) FROM "OrderLines"')
  billed=$(check 'SELECT COUNT(*) FROM "BillLines"')
  wanted=$((count * orders * 9))
  repeatedBills=$(check 'SELECT COUNT(*) FROM (SELECT "Bno" FROM "Billl" GROUP BY "Bno" HAVING COUNT(*) > 1) r')
  repeatedTickets=$(check 'SELECT COUNT(*) FROM (SELECT "Day", "Ticket" FROM "Tickets" GROUP BY 1, 2 HAVING COUNT(*) > 1) r')
  lost=$((wanted - lines + wanted - billed))
  echo "           lines $lines of $wanted, billed $billed; lost $lost, repeated bill numbers $repeatedBills, repeated ticket numbers $repeatedTickets"
  if [ "$lost" -ne 0 ] || [ "$repeatedBills" -ne 0 ] || [ "$repeatedTickets" -ne 0 ]; then
    status=1
  fi
done
read -r _ _ _ r1 _ s1 < <(grep '^1 ' "$results/table")
read -r _ _ _ r32 _ s32 < <(grep '^32 ' "$results/table")
for pair in "round_p99_32_vs_1_terminals $r32 $r1" "settle_p99_32_vs_1_terminals $s32 $s1"; do
  read -r name num den <<<"$pair"
  ratio=$(python3 -c "print(f'{$num / $den:.2f}')")
  echo "ratio $name $ratio target <= 4.00"
  python3 -c "import sys; sys.exit(0 if $num / $den <= 4.0 else 1)" || status=1
done
exit $status
