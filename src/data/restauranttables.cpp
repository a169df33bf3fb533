/*
 * Turns typed table lists into numbers and back, and reads and rewrites the REST_TABLE rows of the
 * Table database. A list that parseTableNumbers accepts in rising order comes back from
 * tableNumbersText in its shortest form. replaceTableNumbers stores a parsed list whole, and
 * readTableNumbers returns the rows in the catalogue's key order.
 */
#include "restauranttables.h"

#include "storefailure.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace kovrano {

namespace {
const QString kTables = QStringLiteral("REST_TABLE");
const QString kNumber = QStringLiteral("Tableno");
// Cap on how many numbers one list may expand to; it is checked before a range is expanded, so
// "1-20000" is refused without building 20000 entries.
constexpr qint64 kMostTables = 10000;

// Joins the failing query's error with where the Table database is, for the message shown.
QString failure(Store &store, const QString &what, const QSqlError &why)
{
    return storeFailureMessage(what, why, store.location(Database::Table));
}
} // namespace

bool parseTableNumbers(const QString &text, QList<qint64> *numbers, QString *error)
{
    numbers->clear();
    static const QRegularExpression item(
        QStringLiteral("^\\s*([0-9]+)\\s*(?:-\\s*([0-9]+)\\s*)?$"));
    const QString expected = QStringLiteral("Give table numbers and ranges separated by commas, "
                                            "for example 1-12,20,21.");
    // Blank or whitespace-only text is refused here; an empty part between commas, as in "1,,2",
    // fails the pattern below instead.
    if (text.trimmed().isEmpty()) {
        *error = QStringLiteral("No table numbers were given. %1").arg(expected);
        return false;
    }
    QSet<qint64> seen;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = item.match(part);
        if (!m.hasMatch()) {
            *error = QStringLiteral("\"%1\" is not a table number or a range. %2")
                         .arg(part.trimmed(), expected);
            return false;
        }
        // ok2 starts true because a single number has no second capture to convert. A number with
        // too many digits for qint64 makes toLongLong fail, which reports the 1 to 999999999
        // range.
        bool ok1 = false, ok2 = true;
        const qint64 first = m.captured(1).toLongLong(&ok1);
        const qint64 last = m.captured(2).isEmpty() ? first : m.captured(2).toLongLong(&ok2);
        if (!ok1 || !ok2 || first < 1 || last > 999999999) {
            *error = QStringLiteral("\"%1\": table numbers run from 1 to 999999999.")
                         .arg(part.trimmed());
            return false;
        }
        if (last < first) {
            *error = QStringLiteral("\"%1\": a range runs from the smaller number to the larger.")
                         .arg(part.trimmed());
            return false;
        }
        // Adds the numbers already taken to this range's length: with 9995 taken, "1-10" makes
        // 10005 and is refused.
        if (numbers->size() + (last - first + 1) > kMostTables) {
            *error = QStringLiteral("More than %1 table numbers were given.").arg(kMostTables);
            return false;
        }
        // A number met twice anywhere, as in "1-3,2", stops the whole parse with false.
        for (qint64 n = first; n <= last; ++n) {
            if (seen.contains(n)) {
                *error = QStringLiteral("Table %1 is given twice.").arg(n);
                return false;
            }
            seen.insert(n);
            numbers->append(n);
        }
    }
    return true;
}

QString tableNumbersText(const QList<qint64> &numbers)
{
    QStringList parts;
    // Walks runs in which each number is one more than the one before: [1,2,3,5,6,9] gives runs
    // 1..3, 5..6 and 9, written "1-3,5,6,9". A run of two is written as two single numbers, and a
    // run of three or more as a range.
    for (int i = 0; i < numbers.size();) {
        int j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        parts << (j > i + 1 ? QStringLiteral("%1-%2").arg(numbers[i]).arg(numbers[j])
                            : QString::number(numbers[i]));
        if (j == i + 1) {
            parts << QString::number(numbers[j]);
        }
        i = j + 1;
    }
    return parts.join(QStringLiteral(","));
}

bool readTableNumbers(Store &store, QList<qint64> *numbers, QString *error)
{
    numbers->clear();
    Connection connection = store.connect(Database::Table);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                      .arg(Dialect::quote(kNumber), Dialect::quote(kTables),
                           Dialect::quote(catalogue::keyColumn())));
    if (!query.exec()) {
        *error =
            failure(store, QStringLiteral("The table numbers cannot be read."), query.lastError());
        return false;
    }
    while (query.next())
        numbers->append(query.value(0).toLongLong());
    return true;
}

bool replaceTableNumbers(Store &store, const QList<qint64> &numbers, QString *error)
{
    auto write = [&](QSqlQuery &query) {
        // The delete and every insert run inside writeInTransaction, so a failed insert leaves the
        // old rows; an empty list leaves the table empty.
        if (!query.exec(QStringLiteral("DELETE FROM %1").arg(Dialect::quote(kTables))))
            return false;
        if (!query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
                               .arg(Dialect::quote(kTables), Dialect::quote(kNumber))))
            return false;
        for (qint64 n : numbers) {
            query.addBindValue(n);
            if (!query.exec())
                return false;
        }
        return true;
    };
    return writeInTransaction(store, Database::Table,
                              QStringLiteral("The table numbers could not be stored."), write,
                              error);
}

} // namespace kovrano
