#include "billnumbers.h"

#include "storefailure.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kovrano {

namespace {
QString q(const char *identifier)
{
    return Dialect::quote(QString::fromLatin1(identifier));
}
} // namespace

std::optional<ReservedBill> reserveNextBill(Store &store, QSqlDatabase &db,
                                            const NextBillNumber &next, QString *error)
{
    const QString what = QStringLiteral("The next bill number cannot be taken.");
    auto failed = [&](const QSqlError &why) {
        *error = storeFailureMessage(what, why, store.location(Database::BillS));
        db.rollback();
        return std::nullopt;
    };
    QSqlError why;
    if (!store.dialect().beginNumbering(db, &why))
        return failed(why);
    ReservedBill reserved;
    {
        QSqlQuery query(db);
        // The last row in stored order, as the bill screen has always read it.
        if (!query.prepare(
                QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 DESC LIMIT 1")
                    .arg(q("Bno"), q("Billl"), Dialect::quote(catalogue::keyColumn()))) ||
            !query.exec())
            return failed(query.lastError());
        const QVariant last = query.next() ? query.value(0) : QVariant();
        query.finish();
        reserved.number = next(last);
        bool numeric = false;
        const qint64 number = reserved.number.toLongLong(&numeric);
        if (!query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?) RETURNING %3")
                               .arg(q("Billl"), q("Bno"), Dialect::quote(catalogue::keyColumn()))))
            return failed(query.lastError());
        query.addBindValue(numeric ? QVariant(number) : QVariant(reserved.number));
        if (!query.exec() || !query.next())
            return failed(query.lastError());
        reserved.key = query.value(0).toLongLong();
    }
    if (!db.commit())
        return failed(db.lastError());
    return reserved;
}

bool settleReservedBill(Store &store, QSqlDatabase &db, qint64 key, const QVariant &date,
                        const QVariant &amount, QString *error)
{
    auto failed = [&](const QSqlError &why) {
        *error = storeFailureMessage(QStringLiteral("The bill could not be stored."), why,
                                     store.location(Database::BillS));
        db.rollback();
        return false;
    };
    if (!db.transaction())
        return failed(db.lastError());
    {
        QSqlQuery query(db);
        if (!query.prepare(
                QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ?")
                    .arg(q("Billl"), q("bdate"), q("amt"), Dialect::quote(catalogue::keyColumn()))))
            return failed(query.lastError());
        query.addBindValue(store.dialect().toStore(ColumnType::Date, date));
        query.addBindValue(amount);
        query.addBindValue(key);
        if (!query.exec())
            return failed(query.lastError());
        if (query.numRowsAffected() != 1) {
            db.rollback();
            *error = QStringLiteral("The bill could not be stored: its numbered row is no longer "
                                    "in \"%1\".")
                         .arg(store.location(Database::BillS));
            return false;
        }
    }
    if (!db.commit())
        return failed(db.lastError());
    return true;
}

} // namespace kovrano
