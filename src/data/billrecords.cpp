#include "billrecords.h"

#include "catalogue.h"
#include "dialect.h"
#include "recordsource.h"
#include "storefailure.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kovrano {

// Until the details are kept, a stored bill is its Billl row alone; of repeated numbers the
// last stored row counts.
std::optional<BillRecord> readBill(Store &store, qint64 number, QString *error)
{
    error->clear();
    Connection c = store.connect(Database::BillS);
    if (!c.isOpen()) {
        *error = c.errorText();
        return std::nullopt;
    }
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    const QString key = Dialect::quote(catalogue::keyColumn());
    const auto name = [](const char *n) { return Dialect::quote(QString::fromLatin1(n)); };
    if (!q.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %1 = ? ORDER BY %5 DESC LIMIT 1")
                       .arg(name("Bno"), name("bdate"), name("amt"), name("Billl"), key)) ||
        (q.addBindValue(number), !q.exec())) {
        *error = storeFailureMessage(QStringLiteral("The bill could not be read."), q.lastError(),
                                     store.location(Database::BillS));
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    BillRecord bill;
    bill.number = RecordSource::displayText(ColumnType::Integer, q.value(0));
    bill.date = RecordSource::displayText(ColumnType::Date, q.value(1));
    bill.amount = RecordSource::displayText(ColumnType::Decimal, q.value(2));
    return bill;
}

} // namespace kovrano
