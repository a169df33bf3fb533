#pragma once
// A store in a temporary folder with a given number of bills, made once per size and kept for
// the whole benchmark run.

#include "data/store.h"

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
        slot->store = Store::sqlite(slot->dir.path());
        QString error;
        if (!slot->store->open(&error))
            qFatal("%s", qPrintable(error));
        Connection c = slot->store->connect(Database::BillS);
        QSqlDatabase db = c.database();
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
