#pragma once
// A store in a temporary folder with a given number of bills, made once per size and kept for
// the whole benchmark run.

#include "data/store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <map>
#include <memory>

namespace kovrano::bench {

struct FilledStore
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
};

inline FilledStore &storeWithBills(int rows)
{
    static std::map<int, std::unique_ptr<FilledStore>> cache;
    auto &slot = cache[rows];
    if (!slot) {
        slot = std::make_unique<FilledStore>();
        QString error;
        // KOVRANO_BENCH_DATABASE names an empty server database per size, with %1 for the size
        // (postgresql://USER@HOST:PORT/bench_%1); without it the store is SQLite files.
        const QString server = qEnvironmentVariable("KOVRANO_BENCH_DATABASE");
        slot->store = server.isEmpty() ? Store::sqlite(slot->dir.path())
                                       : Store::postgresql(server.arg(rows), &error);
        if (!slot->store || !slot->store->open(&error))
            qFatal("%s", qPrintable(error));
        Connection c = slot->store->connect(Database::BillS);
        QSqlDatabase db = c.database();
        if (slot->store->onServer()) {
            QSqlQuery fill(db);
            if (!fill.prepare("INSERT INTO \"Billl\" (\"Bno\", \"bdate\", \"amt\") SELECT g, "
                              "DATE '2026-12-12', g * 1.5 FROM generate_series(1, ?) AS g"))
                qFatal("%s", qPrintable(fill.lastError().text()));
            fill.addBindValue(rows);
            if (!fill.exec() || !fill.exec("ANALYZE \"Billl\""))
                qFatal("%s", qPrintable(fill.lastError().text()));
            return *slot;
        }
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO Billl (Bno, bdate, amt) VALUES (?, '2026-12-12', ?)");
        for (int i = 1; i <= rows; ++i) {
            q.addBindValue(i);
            q.addBindValue(i * 1.5);
            q.exec();
        }
        q.finish();
        db.commit();
    }
    return *slot;
}

} // namespace kovrano::bench
