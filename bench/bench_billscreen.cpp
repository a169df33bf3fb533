// Opening the bill screen (construct, load, close) with 10 and with 1,000,000 stored bills: the
// screen reads the last bill only, so the cost must not grow with the bills table. At the end
// the program prints the ratio of the two.

#include "billing/billscreen.h"
#include "core/clock.h"
#include "core/dialogs.h"
#include "core/screen.h"
#include "data/store.h"
#include "filledstore.h"
#include "ratios.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace kovrano;

namespace {

// A store with the bills, and a restaurant's menu and tables once per size.
Store &storeWithBills(int rows)
{
    static std::map<int, bool> furnished;
    bench::FilledStore &slot = bench::storeWithBills(rows);
    if (!furnished[rows]) {
        furnished[rows] = true;
        // A restaurant's menu and tables.
        Connection c = slot.store->connect(Database::Table);
        QSqlDatabase db = c.database();
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO Food (ID, Items, Price) VALUES (?, ?, ?)");
        for (int i = 1; i <= 80; ++i) {
            q.addBindValue(i);
            q.addBindValue(QString("Item %1").arg(i));
            q.addBindValue(50 + i * 2.5);
            q.exec();
        }
        q.prepare("INSERT INTO REST_TABLE (Tableno) VALUES (?)");
        for (int t = 1; t <= 20; ++t) {
            q.addBindValue(t);
            q.exec();
        }
        q.finish();
        db.commit();
    }
    return *slot.store;
}

// No box may come up while measuring: a message means the screen could not open.
class NoDialogs : public Dialogs
{
public:
    void message(QWidget *, const QString &text, const QString &, MessageIcon) override
    {
        qFatal("message while measuring: %s", qPrintable(text));
    }
    std::optional<QString> input(QWidget *, const QString &, const QString &, const QString &,
                                 bool) override
    {
        return std::nullopt;
    }
    QString openFile(QWidget *, const QString &, const QString &) override { return QString(); }
    bool choosePrinter(QWidget *, QPrinter *) override { return false; }
};

class NoNavigator : public Navigator
{
public:
    void fire(Transition, ScreenId) override {}
    void setStartPanel(bool) override {}
};

void BM_OpenBillScreen(benchmark::State &state)
{
    Store &store = storeWithBills(int(state.range(0)));
    NoDialogs dialogs;
    FixedClock clock;
    NoNavigator navigator;
    ScreenContext context{dialogs, clock, store, navigator};
    for (auto _ : state) {
        BillScreen screen(context);
        if (!screen.load())
            state.SkipWithError("the bill screen did not open");
        // Closing saves the unsettled bill's numbered row, as it does for the operator.
        screen.prepareClose();
    }
}
BENCHMARK(BM_OpenBillScreen)->Arg(10)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runWithRatios(
        argc, argv,
        {{"bill_open_1m_vs_10", "BM_OpenBillScreen/1000000", "BM_OpenBillScreen/10", 1.5}});
}
