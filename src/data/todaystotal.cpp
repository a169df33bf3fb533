/*
 * Sums one day's bill amounts from the BillS database. The date is passed through the store's
 * dialect into its stored form before binding, so the comparison matches how the bills' dates were
 * written.
 */
#include "todaystotal.h"

#include "storefailure.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kovrano {

std::optional<double> todaysTotal(Store &store, const QDate &day, QString *error)
{
    Connection c = store.connect(Database::BillS);
    if (!c.isOpen()) {
        *error = c.errorText();
        return std::nullopt;
    }
    QSqlQuery q(c.database());
    // Reads only the day's bills, through the index on bdate.
    const bool prepared = q.prepare(
        QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM %2 WHERE %3 = ?")
            .arg(Dialect::quote(QStringLiteral("amt")), Dialect::quote(QStringLiteral("Billl")),
                 Dialect::quote(QStringLiteral("bdate"))));
    q.addBindValue(store.dialect().toStore(ColumnType::Date, day));
    // COALESCE turns an empty day's NULL sum into a single row holding 0, so a missing row from
    // next() means a failure rather than no bills.
    if (!prepared || !q.exec() || !q.next()) {
        *error = storeFailureMessage(QStringLiteral("Today's total cannot be read."), q.lastError(),
                                     store.location(Database::BillS));
        return std::nullopt;
    }
    return q.value(0).toDouble();
}

} // namespace kovrano
