/*
 * Hands out bill numbers inside a transaction that the store's dialect begins. The next number is
 * the last row's number (by insertion key) plus one. It is claimed by an insert that a conflicting
 * number turns into a no-op. If that happens, a second try uses the largest stored number plus
 * one. beginNextBill leaves the transaction for its caller to end, and reserveNextBill commits it
 * at once. repeatedBillNumbers reports numbers stored more than once.
 */
#include "billnumbers.h"

#include "numberconversions.h"
#include "recordsource.h"
#include "storefailure.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kovrano {

namespace {

const QString kBills = QStringLiteral("Billl");

QString q(const char *identifier)
{
    return Dialect::quote(QString::fromLatin1(identifier));
}

// A Billl column's stored value as its bound label shows it.
QString shown(const Store &store, const char *name, const QVariant &value)
{
    // The column's type comes from the catalogue, so the text matches what the bill screen's bound
    // label would show for that value.
    const ColumnType type = catalogue::table(kBills)->column(QString::fromLatin1(name))->type;
    return RecordSource::displayText(type, store.dialect().fromStore(type, value));
}

// The number that follows a stored number: read through LeadingNumber, plus one, so that an
// empty number or one that starts with letters gives bill 1.
QString numberAfter(const QString &shownNumber)
{
    return NumberText(LeadingNumber(shownNumber) + 1);
}

} // namespace

std::optional<NumberedBill> beginNextBill(Store &store, QSqlDatabase &db, const QVariant &date,
                                          const QVariant &amount, QSqlError *error)
{
    if (!store.dialect().beginNumbering(db, error))
        return std::nullopt;
    // Every failure after beginNumbering goes through failed. It finishes the query before rolling
    // back so that no open statement is left on the transaction.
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
                           .arg(q("Bno"), q("bdate"), q("amt"), Dialect::quote(kBills), key)) ||
        !query.exec())
        return failed(query.lastError());
    // On an empty table the last fields stay empty, and numberAfter of an empty text gives bill 1.
    NumberedBill bill;
    if (query.next()) {
        bill.lastNumber = shown(store, "Bno", query.value(0));
        bill.lastDate = shown(store, "bdate", query.value(1));
        bill.lastAmount = shown(store, "amt", query.value(2));
    }
    query.finish();

    // The row goes in unless a stored bill holds its number already (the unique index says so).
    const ColumnDef &column = *catalogue::table(kBills)->column(QStringLiteral("Bno"));
    // The shown number is turned back into a column value the way the record source reads typed
    // text. ON CONFLICT DO NOTHING makes a taken number insert no row and return nothing: that is
    // added false, not an error. A false return means a real failure, with error set.
    auto add = [&](const QString &number, bool *added) {
        QVariant value;
        QString why;
        if (!RecordSource::valueFromText(column, number, &value, &why)) {
            *error = QSqlError(why, QString(), QSqlError::UnknownError);
            return false;
        }
        if (!query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?) "
                                          "ON CONFLICT DO NOTHING RETURNING %5")
                               .arg(Dialect::quote(kBills), q("Bno"), q("bdate"), q("amt"), key))) {
            *error = query.lastError();
            return false;
        }
        query.addBindValue(store.dialect().toStore(column.type, value));
        query.addBindValue(date);
        query.addBindValue(amount);
        if (!query.exec()) {
            *error = query.lastError();
            return false;
        }
        *added = query.next();
        if (*added)
            bill.key = query.value(0).toLongLong();
        query.finish();
        return true;
    };
    // First try: the last row's number plus one.
    bill.number = numberAfter(bill.lastNumber);
    bool added = false;
    if (!add(bill.number, &added))
        return failed(*error);
    // The number was taken, so the highest stored number is used. MAX ignores NULLs; with only
    // NULL numbers it returns NULL, which shows as empty and gives 1.
    if (!added) {
        if (!query.exec(
                QStringLiteral("SELECT MAX(%1) FROM %2").arg(q("Bno"), Dialect::quote(kBills))) ||
            !query.next())
            return failed(query.lastError());
        bill.number = numberAfter(shown(store, "Bno", query.value(0)));
        query.finish();
        if (!add(bill.number, &added))
            return failed(*error);
        // Both tries were taken, so the transaction is rolled back with a reason naming the
        // number.
        if (!added)
            return failed(QSqlError(QStringLiteral("the next bill number, %1, is held by a stored "
                                                   "bill already")
                                        .arg(bill.number),
                                    QString(), QSqlError::UnknownError));
    }
    return bill;
}

// With null date and amount, the row holds only its number until the bill fills it in. A failed
// commit is rolled back and the result emptied, so a bill is returned only once its row is
// committed.
std::optional<NumberedBill> reserveNextBill(Store &store, QSqlDatabase &db, QString *error)
{
    QSqlError why;
    std::optional<NumberedBill> bill = beginNextBill(store, db, QVariant(), QVariant(), &why);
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

bool repeatedBillNumbers(Store &store, QList<std::pair<qint64, int>> *repeats, QString *error)
{
    // Cleared first, so a failure leaves an empty list.
    repeats->clear();
    // Runs on a connection of its own, outside any numbering transaction.
    Connection c = store.connect(Database::BillS);
    if (!c.isOpen()) {
        *error = c.errorText();
        return false;
    }
    QSqlQuery query(c.database());
    // Rows without a number are left out. Each number is read as a whole number with its count of
    // rows.
    if (!query.exec(QStringLiteral("SELECT %1, COUNT(*) FROM %2 WHERE %1 IS NOT NULL GROUP BY %1 "
                                   "HAVING COUNT(*) > 1 ORDER BY %1")
                        .arg(q("Bno"), Dialect::quote(kBills)))) {
        *error = storeFailureMessage(QStringLiteral("The bills cannot be read."), query.lastError(),
                                     store.location(Database::BillS));
        return false;
    }
    while (query.next())
        repeats->append({query.value(0).toLongLong(), query.value(1).toInt()});
    return true;
}

} // namespace kovrano
