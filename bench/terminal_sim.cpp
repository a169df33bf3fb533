// One simulated terminal of a busy evening, for scripts/bench-terminals.sh: on the server that
// KOVRANO_BENCH_DATABASE names, it opens its own table's order, sends three rounds of 3 lines
// and settles the bill, over and over, and writes one line per step: "round MICROSECONDS" or
// "settle MICROSECONDS".
//
//   terminal_sim TERMINAL ORDERS

#include "data/sales/orderbook.h"
#include "data/store.h"
#include "data/taxscheme.h"
#include "sales/ordersettle.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovrano;

// Any usage error exits with 2, and a failed store opening or any failed step exits with 1 after
// one line on stderr, so stdout carries only timings. Only the sendRound and settleOrder calls are
// timed; building the lines is not. Every order runs the same date.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: terminal_sim TERMINAL ORDERS\n");
        return 2;
    }
    // toInt gives 0 for text that is not a number, so ORDERS of "x" runs no orders and exits 0.
    const int terminal = QString::fromLocal8Bit(argv[1]).toInt();
    const int orders = QString::fromLocal8Bit(argv[2]).toInt();
    QString error;
    std::unique_ptr<Store> store =
        Store::postgresql(qEnvironmentVariable("KOVRANO_BENCH_DATABASE"), &error);
    if (!store || !store->open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    {
        OrderBook book(*store);
        const OrderActor who{QStringLiteral("Waiter %1").arg(terminal),
                             QStringLiteral("FRONT-%1").arg(terminal),
                             {}};
        // The terminal number is also the table, so terminal 3 works only on table 3 and terminals
        // never share an order.
        const qint64 table = terminal;
        for (int n = 0; n < orders; ++n) {
            for (int round = 1; round <= 3; ++round) {
                QList<NewOrderLine> lines;
                for (int i = 0; i < 3; ++i)
                    lines.append(
                        {i + 1,
                         QStringLiteral("T%1 O%2 R%3 L%4").arg(terminal).arg(n).arg(round).arg(i),
                         QStringLiteral("1"), QStringLiteral("120"),
                         i == 2 ? QStringLiteral("bar") : QStringLiteral("kitchen"), QString()});
                SentRound sent;
                QElapsedTimer timer;
                timer.start();
                if (book.sendRound(table, lines, who, QStringLiteral("2026-12-13"), &sent,
                                   &error) != OrderBook::Outcome::Done) {
                    std::fprintf(stderr, "round: %s\n", qPrintable(error));
                    return 1;
                }
                // Nanoseconds over 1000 give whole microseconds, the unit the output lines
                // promise.
                std::printf("round %lld\n", static_cast<long long>(timer.nsecsElapsed() / 1000));
            }
            QElapsedTimer timer;
            timer.start();
            const OrderSettlement settled =
                settleOrder(*store, table, std::nullopt, QStringLiteral("0"), TaxScheme(), who,
                            QDate(2026, 12, 13));
            if (settled.outcome != OrderBook::Outcome::Done) {
                std::fprintf(stderr, "settle: %s\n", qPrintable(settled.message));
                return 1;
            }
            std::printf("settle %lld\n", static_cast<long long>(timer.nsecsElapsed() / 1000));
        }
    }
    // The flush comes before returning, so the driving script sees every timing line.
    std::fflush(stdout);
    return 0;
}
