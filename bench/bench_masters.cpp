// The employee screen over 100 and 100,000 stored employees: opening it (construct, load, the
// first row shown) against reading the first row with a bare query, a search by number against
// the bare indexed query, and "Last" with 100,000 rows against 100. Nothing the screen does may
// read the whole table.

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/machinesettings.h"
#include "core/screen.h"
#include "data/recordsource.h"
#include "data/store.h"
#include "filledstore.h"
#include "masters/masterscreen.h"
#include "quietseams.h"
#include "ratios.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

using namespace kovrano;

namespace {

// Employees numbered 1 to rows.
void fillEmployees(Store &store, int rows)
{
    Connection c = store.connect(Database::Employee);
    QSqlDatabase db = c.database();
    // All rows go in under one transaction with a single commit at the end, and any failed step
    // stops the program through qFatal, so a partly filled store is never measured.
    if (!db.transaction())
        qFatal("cannot begin filling the store");
    QSqlQuery q(db);
    // Ids run from 1 to rows; the searches below rely on this, since the numbers they look up
    // always stay in that range.
    if (!q.prepare(
            "INSERT INTO Emp (Id, Name, Desig, Phno, Sal, Photo) VALUES (?, ?, ?, ?, ?, '')"))
        qFatal("cannot prepare filling the store");
    for (int i = 1; i <= rows; ++i) {
        q.addBindValue(i);
        q.addBindValue(QString("Employee %1").arg(i));
        q.addBindValue(QStringLiteral("Waiter"));
        q.addBindValue(QStringLiteral("9876543210"));
        // Salaries fall between 9000 and 9999; for example, employee 1234 gets 9000 + 234 = 9234.
        q.addBindValue(9000 + i % 1000);
        if (!q.exec())
            qFatal("cannot fill the store");
    }
    q.finish();
    if (!db.commit())
        qFatal("cannot commit the store");
}

// A store with rows employees, made once per size.
Store &storeWithEmployees(int rows)
{
    return *bench::filledStore<fillEmployees>(rows).store;
}

void BM_OpenMaster(benchmark::State &state)
{
    // The store is filled here, before the loop, so filling it is never part of the timing.
    bench::QuietContext c(storeWithEmployees(int(state.range(0))));
    for (auto _ : state) {
        // Each iteration builds and loads a fresh screen and destroys it at the end of the
        // iteration, so construction, loading and teardown are all timed.
        MasterScreen screen(employeeDesign(), c.context);
        if (!screen.load())
            state.SkipWithError("the employee screen did not open");
        // Reading Text1 keeps the display of the first row inside the measured work.
        benchmark::DoNotOptimize(screen.findChild<QLineEdit *>("Text1")->text());
    }
}

// What opening must at least do: connect and read the first row.
void BM_BareFirstRow(benchmark::State &state)
{
    Store &store = storeWithEmployees(int(state.range(0)));
    for (auto _ : state) {
        // The connection is made inside the loop, so its cost counts just as the screen's opening
        // does.
        Connection c = store.connect(Database::Employee);
        QSqlQuery q(c.database());
        // This reads only one row, and it is the baseline that opening the screen is compared
        // against.
        q.prepare("SELECT _key, Id, Name, Desig, Phno, Sal, Photo FROM Emp ORDER BY _key LIMIT 1");
        if (!q.exec() || !q.next())
            state.SkipWithError("no first row");
        benchmark::DoNotOptimize(q.value(2).toString());
    }
}

void BM_SearchMaster(benchmark::State &state)
{
    const int rows = int(state.range(0));
    bench::QuietContext c(storeWithEmployees(rows));
    // The screen is built and loaded once, so only the search itself is timed.
    MasterScreen screen(employeeDesign(), c.context);
    if (!screen.load())
        state.SkipWithError("the employee screen did not open");
    auto *box = screen.findChild<QLineEdit *>("Text6");
    auto *search = screen.findChild<QPushButton *>("Command11");
    auto *id = screen.findChild<QLineEdit *>("Text1");
    int n = 0;
    for (auto _ : state) {
        // This keeps n within 1 to rows while hopping across the table: with 100,000 rows, n goes
        // 0, 1, 7920, 18481, and so on.
        n = n * 7919 % rows + 1;
        box->setText(QString::number(n));
        search->click();
        benchmark::DoNotOptimize(id->text());
    }
}

// The same search with a bare query over the index on the number.
void BM_BareSearch(benchmark::State &state)
{
    const int rows = int(state.range(0));
    Store &store = storeWithEmployees(rows);
    // One connection serves the whole run, unlike the first-row baseline.
    Connection c = store.connect(Database::Employee);
    int n = 0;
    for (auto _ : state) {
        // This follows the same sequence as BM_SearchMaster, so both look up the same numbers in
        // the same order.
        n = n * 7919 % rows + 1;
        QSqlQuery q(c.database());
        // Preparing the query on every iteration puts the preparation inside the timed cost.
        q.prepare("SELECT _key, Id, Name, Desig, Phno, Sal, Photo FROM Emp WHERE Id = ? "
                  "ORDER BY _key");
        q.addBindValue(n);
        if (!q.exec() || !q.next())
            state.SkipWithError("not found");
        benchmark::DoNotOptimize(q.value(2).toString());
    }
}

void BM_LastMaster(benchmark::State &state)
{
    bench::QuietContext c(storeWithEmployees(int(state.range(0))));
    // Loading happens before the loop, so only the clicks are timed.
    MasterScreen screen(employeeDesign(), c.context);
    if (!screen.load())
        state.SkipWithError("the employee screen did not open");
    auto *last = screen.findChild<QPushButton *>("Command8");
    auto *id = screen.findChild<QLineEdit *>("Text1");
    for (auto _ : state) {
        last->click();
        benchmark::DoNotOptimize(id->text());
    }
}

BENCHMARK(BM_OpenMaster)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFirstRow)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchMaster)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSearch)->Arg(100000)->Unit(benchmark::kMicrosecond);
// Only the Last run takes two sizes, because it is compared against itself at 100 rows rather than
// against a bare query.
BENCHMARK(BM_LastMaster)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets widgets be built without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // It is declared after app, so it is destroyed first.
    bench::FilledStoresOwner stores; // ends before the application
    return bench::runWithRatios(
        argc, argv,
        {{"master_open_100k_vs_bare", "BM_OpenMaster/100000", "BM_BareFirstRow/100000", 3},
         {"master_search_100k_vs_bare", "BM_SearchMaster/100000", "BM_BareSearch/100000", 2},
         {"master_last_100k_vs_100", "BM_LastMaster/100000", "BM_LastMaster/100", 1.5}});
}
