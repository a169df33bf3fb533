// The bill screen's two moments with the store:
// - opening it (construct, load, close) with 10 and with 1,000,000 stored bills: the screen
//   reads the last bill and takes the next number by adding its numbered row, so the cost must
//   not grow with the bills table;
// - settling a taxed bill ("Calculate Net Amt": its row filled in and checked, its details and
//   item lines stored with it in the one transaction) against a bare prepared INSERT + COMMIT of
//   the same row on the same store, with the same journal mode and synchronous setting;
// - settling a bill on the store of 1,000,000 bills while its backup (the automatic backup's
//   file) is being taken over and over on another thread, against the same with none running.
// What an iteration writes is taken away again, untimed, so the stores do not grow while they
// are measured.

#include "billing/billscreen.h"
#include "core/clock.h"
#include "core/dialogs.h"
#include "core/machinesettings.h"
#include "core/screen.h"
#include "data/store.h"
#include "data/storebackup.h"
#include "data/threadpriority.h"
#include "filledstore.h"
#include "quietseams.h"
#include "ratios.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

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
        q.prepare(R"(INSERT INTO "Food" ("ID", "Items", "Price") VALUES (?, ?, ?))");
        for (int i = 1; i <= 80; ++i) {
            q.addBindValue(i);
            q.addBindValue(QString("Item %1").arg(i));
            q.addBindValue(50 + i * 2.5);
            q.exec();
        }
        q.prepare(R"(INSERT INTO "REST_TABLE" ("Tableno") VALUES (?))");
        for (int t = 1; t <= 20; ++t) {
            q.addBindValue(t);
            q.exec();
        }
        q.finish();
        db.commit();
    }
    return *slot.store;
}

// The bills table's newest key now.
qint64 lastKey(Store &store)
{
    Connection c = store.connect(Database::BillS);
    QSqlQuery q(c.database());
    if (!q.exec(R"(SELECT MAX("_key") FROM "Billl")") || !q.next())
        qFatal("the bills cannot be read");
    return q.value(0).toLongLong();
}

// Takes away the bills added after the key, with their details and item lines.
void removeAfter(Store &store, qint64 key)
{
    Connection c = store.connect(Database::BillS);
    QSqlQuery q(c.database());
    for (const char *table : {"BillLines", "BillDetails"}) {
        q.prepare(QStringLiteral(R"(DELETE FROM "%1" WHERE "Bno" IN (SELECT "Bno" FROM "Billl" )"
                                 R"(WHERE "_key" > ?))")
                      .arg(QLatin1String(table)));
        q.addBindValue(key);
        if (!q.exec())
            qFatal("the benchmark's details cannot be taken away");
    }
    q.prepare(R"(DELETE FROM "Billl" WHERE "_key" > ?)");
    q.addBindValue(key);
    if (!q.exec())
        qFatal("the benchmark's rows cannot be taken away");
}

void BM_OpenBillScreen(benchmark::State &state)
{
    Store &store = storeWithBills(int(state.range(0)));
    const qint64 last = lastKey(store);
    bench::QuietContext c(store);
    for (auto _ : state) {
        {
            BillScreen screen(c.context);
            if (!screen.load())
                state.SkipWithError("the bill screen did not open");
            // The unsettled bill keeps its numbered row, as it does for the operator.
            screen.prepareClose();
        }
        state.PauseTiming();
        removeAfter(store, last);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenBillScreen)->Arg(10)->Arg(1000000)->Unit(benchmark::kMillisecond);

QPushButton *button(QWidget *screen, const char *name)
{
    auto *b = screen->findChild<QPushButton *>(QString::fromLatin1(name));
    if (!b)
        qFatal("no %s on the bill screen", name);
    return b;
}

// "Calculate Net Amt" on a taxed bill of two lines: the net total, the row, its details and lines
// stored in one write transaction and checked, the greeting shown.
void settleBills(benchmark::State &state, Store &store)
{
    const qint64 last = lastKey(store);
    bench::QuietContext c(store);
    for (auto _ : state) {
        state.PauseTiming();
        {
            BillScreen screen(c.context);
            if (!screen.load())
                state.SkipWithError("the bill screen did not open");
            screen.tick();
            button(&screen, "Command1")->click();
            button(&screen, "Command4")->click();
            button(&screen, "Command2")->click();
            state.ResumeTiming();
            button(&screen, "Command3")->click();
            state.PauseTiming();
            if (!button(&screen, "Command15")->isEnabled())
                state.SkipWithError("the bill was not stored");
            screen.prepareClose();
        }
        removeAfter(store, last);
        state.ResumeTiming();
    }
}
void BM_SettleBill(benchmark::State &state)
{
    settleBills(state, storeWithBills(10));
}
BENCHMARK(BM_SettleBill)->Iterations(30)->Unit(benchmark::kMillisecond);

// Backups of the store taken one after another on a thread of their own, as the automatic backup
// takes one (at its priority), for as long as the object lives; the one under way when it goes
// is stopped at its next step.
class BackupsRunning
{
public:
    explicit BackupsRunning(Store &store) : m_store(store.twin())
    {
        m_thread = std::thread([this] {
            lowerThreadPriority();
            QString message;
            if (!m_store->open(&message))
                qFatal("%s", qPrintable(message));
            const QString file = m_dir.filePath(QStringLiteral("running.kovrano-backup"));
            while (!m_stop) {
                const StoreCopyResult result =
                    backupStore(*m_store, file, &message, CopyProgress{{}, &m_stop});
                if (result != StoreCopyResult::Done && !m_stop)
                    qFatal("the backup failed: %s", qPrintable(message));
                QFile::remove(file);
                m_taken += result == StoreCopyResult::Done;
            }
            m_store.reset();
        });
    }
    ~BackupsRunning()
    {
        m_stop = true;
        m_thread.join();
    }
    int taken() const { return m_taken; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_taken{0};
    std::thread m_thread;
};

// Settling a bill on the store of 1,000,000 bills, with (1) or without (0) a backup running.
void BM_SettleBill1m(benchmark::State &state)
{
    Store &store = storeWithBills(1000000);
    std::unique_ptr<BackupsRunning> backups;
    if (state.range(0))
        backups = std::make_unique<BackupsRunning>(store);
    settleBills(state, store);
    if (backups)
        state.counters["backups"] = backups->taken();
}
BENCHMARK(BM_SettleBill1m)->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond);

// The same row stored by a bare prepared INSERT and COMMIT on a connection of the same store.
void BM_BareInsertCommit(benchmark::State &state)
{
    Store &store = storeWithBills(10);
    const qint64 last = lastKey(store);
    for (auto _ : state) {
        state.PauseTiming();
        {
            Connection c = store.connect(Database::BillS);
            QSqlDatabase db = c.database();
            QSqlQuery q(db);
            q.prepare(R"(INSERT INTO "Billl" ("Bno", "bdate", "amt") VALUES (?, ?, ?))");
            state.ResumeTiming();
            db.transaction();
            q.addBindValue(11);
            q.addBindValue(QStringLiteral("2026-12-12"));
            q.addBindValue(300.775);
            if (!q.exec() || !db.commit())
                state.SkipWithError("the row was not stored");
            state.PauseTiming();
        }
        removeAfter(store, last);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareInsertCommit)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::FilledStoresOwner stores; // ends before the application
    // On a server (KOVRANO_BENCH_DATABASE) the ratios are named for it.
    const std::string on =
        qEnvironmentVariableIsEmpty("KOVRANO_BENCH_DATABASE") ? "" : "_postgresql";
    // A commit's cost swings with the disk: many short repetitions, interleaved, give steadier
    // medians than a few long ones.
    return bench::runWithRatios(
        argc, argv,
        {{"bill_open_1m_vs_10" + on, "BM_OpenBillScreen/1000000", "BM_OpenBillScreen/10", 1.5},
         {"settle_vs_bare_insert_commit" + on, "BM_SettleBill/iterations:30",
          "BM_BareInsertCommit/iterations:30", 1.5},
         {"settle_during_backup_vs_idle_1m" + on, "BM_SettleBill1m/1/iterations:30",
          "BM_SettleBill1m/0/iterations:30", 2.0}},
        15);
}
