/*
 * Checks whether a row added after afterKey in the Billl table holds the given bill number, date
 * and amount, asking through its own connection to the BillS database. Each text is turned into a
 * stored value the same way the record source turns it, then into one WHERE condition, and the
 * query only asks whether any row matches.
 */
#include "storedbills.h"

#include "recordsource.h"
#include "storefailure.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kovrano {

namespace {
const QString kBills = QStringLiteral("Billl");
} // namespace

BillPresence findBillAfter(Store &store, qint64 afterKey, const QString &number,
                           const QString &date, const QString &amount, QString *error)
{
    const TableDef *bills = catalogue::table(kBills);
    // The key condition comes first, and each non-null column below adds its condition and its
    // bind together, so the binds stay in the order of the ? marks.
    QStringList conditions{Dialect::quote(catalogue::keyColumn()) + QStringLiteral(" > ?")};
    QVariantList binds{afterKey};
    const std::pair<const char *, QString> texts[] = {
        {"Bno", number}, {"bdate", date}, {"amt", amount}};
    for (const auto &[name, text] : texts) {
        const ColumnDef *column = bills->column(QString::fromLatin1(name));
        QVariant value;
        // The same reading of the text as the record source's, so that equal means equal.
        if (!RecordSource::valueFromText(*column, text, &value, error))
            return BillPresence::Absent; // a text that cannot be stored is in no row
        // A "= ?" with a null bind matches no row in SQL, so an empty value is looked for with IS
        // NULL and adds no bind.
        if (value.isNull()) {
            conditions << Dialect::quote(column->name) + QStringLiteral(" IS NULL");
        } else {
            conditions << Dialect::quote(column->name) + QStringLiteral(" = ?");
            binds << store.dialect().toStore(column->type, value);
        }
    }
    Connection c = store.connect(Database::BillS);
    if (!c.isOpen()) {
        *error = c.errorText();
        return BillPresence::Unknown;
    }
    QSqlQuery q(c.database());
    const bool prepared =
        q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                      .arg(Dialect::quote(kBills), conditions.join(QStringLiteral(" AND "))));
    for (const QVariant &v : binds)
        q.addBindValue(v);
    // A failed prepare and a failed run give the same message, since either leaves the question
    // unanswered.
    if (!prepared || !q.exec()) {
        *error = storeFailureMessage(QStringLiteral("The bills cannot be read."), q.lastError(),
                                     store.location(Database::BillS));
        return BillPresence::Unknown;
    }
    // LIMIT 1 leaves at most one row, so any row at all means Present.
    return q.next() ? BillPresence::Present : BillPresence::Absent;
}

} // namespace kovrano
