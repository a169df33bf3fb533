#pragma once
// Stores in temporary folders filled with a given number of rows, made once per size and kept
// for the whole benchmark run; the bills store the benchmarks share is one of them.

#include "data/store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

namespace kovrano::bench {

struct FilledStore
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
};

// What empties each cache of filled stores. A store's connections live in Qt's database registry,
// which ends with the application object, so the stores must go before it, not at exit.
inline std::vector<void (*)()> &filledStoreReleasers()
{
    static std::vector<void (*)()> releasers;
    return releasers;
}

// Held by main() after its application object: closes every filled store before the application
// ends.
struct FilledStoresOwner
{
    FilledStoresOwner() = default;
    FilledStoresOwner(const FilledStoresOwner &) = delete;
    FilledStoresOwner &operator=(const FilledStoresOwner &) = delete;
    ~FilledStoresOwner()
    {
        for (void (*release)() : filledStoreReleasers())
            release();
    }
};

// The store of `rows` rows filled by Fill(store, rows), made at the first call for that size.
// It is SQLite files in a temporary folder, or the server database that serverPattern names
// with %1 for the size. Every fill function keeps its own stores.
template <void (*Fill)(Store &, int)>
FilledStore &filledStore(int rows, const QString &serverPattern = QString())
{
    static std::map<int, std::unique_ptr<FilledStore>> cache;
    static const bool owned = (filledStoreReleasers().push_back([] { cache.clear(); }), true);
    Q_UNUSED(owned);
    auto &slot = cache[rows];
    if (!slot) {
        slot = std::make_unique<FilledStore>();
        QString error;
        slot->store = serverPattern.isEmpty() ? Store::sqlite(slot->dir.path())
                                              : Store::postgresql(serverPattern.arg(rows), &error);
        if (!slot->store || !slot->store->open(&error))
            qFatal("%s", qPrintable(error));
        Fill(*slot->store, rows);
    }
    return *slot;
}

// Bills numbered 1 to rows, all of 12 December 2026, each worth 1.5 times its number.
inline void fillBills(Store &store, int rows)
{
    Connection c = store.connect(Database::BillS);
    QSqlDatabase db = c.database();
    if (store.onServer()) {
        QSqlQuery fill(db);
        if (!fill.prepare("INSERT INTO \"Billl\" (\"Bno\", \"bdate\", \"amt\") SELECT g, "
                          "DATE '2026-12-12', g * 1.5 FROM generate_series(1, ?) AS g"))
            qFatal("%s", qPrintable(fill.lastError().text()));
        fill.addBindValue(rows);
        if (!fill.exec() || !fill.exec("ANALYZE \"Billl\""))
            qFatal("%s", qPrintable(fill.lastError().text()));
        return;
    }
    if (!db.transaction())
        qFatal("cannot begin filling the bills: %s", qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    if (!q.prepare("INSERT INTO Billl (Bno, bdate, amt) VALUES (?, '2026-12-12', ?)"))
        qFatal("%s", qPrintable(q.lastError().text()));
    for (int i = 1; i <= rows; ++i) {
        q.addBindValue(i);
        q.addBindValue(i * 1.5);
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    }
    q.finish();
    if (!db.commit())
        qFatal("cannot commit the bills: %s", qPrintable(db.lastError().text()));
}

// The bills store: KOVRANO_BENCH_DATABASE names an empty server database per size, with %1 for
// the size (postgresql://USER@HOST:PORT/bench_%1); without it the store is SQLite files.
inline FilledStore &storeWithBills(int rows)
{
    return filledStore<fillBills>(rows, qEnvironmentVariable("KOVRANO_BENCH_DATABASE"));
}

} // namespace kovrano::bench
