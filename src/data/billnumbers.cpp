#include "billnumbers.h"

#include "recordsource.h"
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

std::optional<NumberedBill> beginNextBill(Store &store, QSqlDatabase &db,
                                          const NextBillNumber &next, const QVariant &date,
                                          const QVariant &amount, QSqlError *error)
{
    if (!store.dialect().beginNumbering(db, error))
        return std::nullopt;
    QSqlQuery query(db);
    auto failed = [&](const QSqlError &why) {
        *error = why;
        query.finish();
        db.rollback();
        return std::nullopt;
    };
    const QString key = Dialect::quote(catalogue::keyColumn());
    // The last row in stored order, as the bill screen has always read it.
    if (!query.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY %5 DESC LIMIT 1")
                           .arg(q("Bno"), q("bdate"), q("amt"), q("Billl"), key)) ||
        !query.exec())
        return failed(query.lastError());
    QVariantList last;
    if (query.next())
        last = {query.value(0), query.value(1), query.value(2)};
    query.finish();

    NumberedBill bill;
    bill.number = next(last);
    // The number goes in as its column reads a typed number.
    const ColumnDef &column =
        *catalogue::table(QStringLiteral("Billl"))->column(QStringLiteral("Bno"));
    QVariant number;
    QString why;
    if (!RecordSource::valueFromText(column, bill.number, &number, &why))
        return failed(QSqlError(why, QString(), QSqlError::UnknownError));
    if (!query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?) RETURNING %5")
                           .arg(q("Billl"), q("Bno"), q("bdate"), q("amt"), key)))
        return failed(query.lastError());
    query.addBindValue(store.dialect().toStore(column.type, number));
    query.addBindValue(date);
    query.addBindValue(amount);
    if (!query.exec() || !query.next())
        return failed(query.lastError());
    bill.key = query.value(0).toLongLong();
    query.finish();
    return bill;
}

std::optional<NumberedBill> reserveNextBill(Store &store, QSqlDatabase &db,
                                            const NextBillNumber &next, QString *error)
{
    QSqlError why;
    std::optional<NumberedBill> bill = beginNextBill(store, db, next, QVariant(), QVariant(), &why);
    if (bill && !db.commit()) {
        why = db.lastError();
        db.rollback();
        bill.reset();
    }
    if (!bill)
        *error = storeFailureMessage(QStringLiteral("The next bill number cannot be taken."), why,
                                     store.location(Database::BillS));
    return bill;
}

} // namespace kovrano
