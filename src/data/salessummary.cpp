#include "salessummary.h"

#include "storefailure.h"

#include <QCollator>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace kovrano {

namespace {

QString q(const char *name)
{
    return Dialect::quote(QString::fromLatin1(name));
}

// "b.bdate >= ? AND b.bdate <= ?" for the bounds given, with their values.
QString periodCondition(const Store &store, const QDate &from, const QDate &to, QVariantList *binds)
{
    QStringList conditions{QStringLiteral("b.%1 IS NOT NULL").arg(q("bdate"))};
    if (from.isValid()) {
        conditions << QStringLiteral("b.%1 >= ?").arg(q("bdate"));
        *binds << store.dialect().toStore(ColumnType::Date, from);
    }
    if (to.isValid()) {
        conditions << QStringLiteral("b.%1 <= ?").arg(q("bdate"));
        *binds << store.dialect().toStore(ColumnType::Date, to);
    }
    return conditions.join(QStringLiteral(" AND "));
}

// A connection to the bills' database into c; false with the reason.
bool connectBills(Store &store, Connection &c, QString *error)
{
    c = store.connect(Database::BillS);
    if (c.isOpen())
        return true;
    *error = c.errorText();
    return false;
}

// Whether the store holds the bills' details: a store of a version that did not keep them has no
// table for them, and all its bills are bills without details.
bool holds(const Connection &c, const char *table)
{
    QSqlQuery probe(c.database());
    return probe.exec(QStringLiteral("SELECT 1 FROM %1 WHERE 1 = 0").arg(q(table)));
}

// Runs one summing statement over the period on the bills' database; false with the reason.
bool runSum(Store &store, const Connection &c, QSqlQuery &query, const QString &sql,
            const QVariantList &binds, QString *error)
{
    query = QSqlQuery(c.database());
    query.setForwardOnly(true);
    const bool prepared = query.prepare(sql);
    for (const QVariant &b : binds)
        query.addBindValue(b);
    if (!prepared || !query.exec()) {
        *error = storeFailureMessage(QStringLiteral("The sales of the period could not be read."),
                                     query.lastError(), store.location(Database::BillS));
        return false;
    }
    return true;
}

bool readFailed(Store &store, const QSqlQuery &query, QString *error)
{
    if (!query.lastError().isValid())
        return false;
    *error = storeFailureMessage(QStringLiteral("The sales of the period could not be read."),
                                 query.lastError(), store.location(Database::BillS));
    return true;
}

void addTo(SalesFigures &total, const SalesFigures &day)
{
    if (day.bills == 0)
        return;
    total.firstBill = total.bills ? std::min(total.firstBill, day.firstBill) : day.firstBill;
    total.lastBill = total.bills ? std::max(total.lastBill, day.lastBill) : day.lastBill;
    total.bills += day.bills;
    total.withoutDetails += day.withoutDetails;
    total.netWithoutDetails += day.netWithoutDetails;
    total.gross += day.gross;
    total.discount += day.discount;
    total.taxable += day.taxable;
    total.cgst += day.cgst;
    total.sgst += day.sgst;
    total.net += day.net;
}

} // namespace

bool salesByDay(Store &store, const QDate &from, const QDate &to, SalesByDay *out, QString *error)
{
    *out = SalesByDay();
    QVariantList binds;
    const QString period = periodCondition(store, from, to, &binds);
    Connection c;
    if (!connectBills(store, c, error))
        return false;
    // Each bill of the period with its details where it has them: the bill's number is the
    // details' unique key.
    const QString sums =
        holds(c, "BillDetails")
            ? QStringLiteral(
                  "COUNT(d.%1), SUM(CASE WHEN d.%1 IS NULL THEN b.%2 END), SUM(d.%3), SUM(d.%4), "
                  "SUM(CASE WHEN d.%5 = 'before-tax' THEN d.%3 - COALESCE(d.%4, 0) ELSE d.%3 "
                  "END), SUM(d.%6), SUM(d.%7), SUM(b.%2) FROM %8 b LEFT JOIN %9 d ON d.%1 = b.%1")
                  .arg(q("Bno"), q("amt"), q("Gross"), q("Discount"), q("DiscountMode"), q("CGST"),
                       q("SGST"), q("Billl"), q("BillDetails"))
            : QStringLiteral("0, SUM(b.%1), 0, 0, 0, 0, 0, SUM(b.%1) FROM %2 b")
                  .arg(q("amt"), q("Billl"));
    const QString sql = QStringLiteral("SELECT b.%1, COUNT(*), MIN(b.%2), MAX(b.%2), %3 WHERE %4 "
                                       "GROUP BY b.%1 ORDER BY b.%1")
                            .arg(q("bdate"), q("Bno"), sums, period);
    QSqlQuery query;
    if (!runSum(store, c, query, sql, binds, error))
        return false;
    while (query.next()) {
        SalesFigures day;
        day.day = store.dialect().fromStore(ColumnType::Date, query.value(0)).toDate();
        day.bills = query.value(1).toLongLong();
        day.firstBill = query.value(2).toLongLong();
        day.lastBill = query.value(3).toLongLong();
        day.withoutDetails = day.bills - query.value(4).toLongLong();
        day.netWithoutDetails = query.value(5).toDouble();
        day.gross = query.value(6).toDouble();
        day.discount = query.value(7).toDouble();
        day.taxable = query.value(8).toDouble();
        day.cgst = query.value(9).toDouble();
        day.sgst = query.value(10).toDouble();
        day.net = query.value(11).toDouble();
        addTo(out->total, day);
        out->days << day;
    }
    if (readFailed(store, query, error)) {
        *out = SalesByDay();
        return false;
    }
    return true;
}

bool salesByItem(Store &store, const QDate &from, const QDate &to, SalesByItem *out, QString *error)
{
    *out = SalesByItem();
    SalesByDay days;
    if (!salesByDay(store, from, to, &days, error))
        return false;
    out->period = days.total;
    Connection c;
    if (!connectBills(store, c, error))
        return false;
    if (!holds(c, "BillLines"))
        return true; // no bill's items are known
    QVariantList binds;
    const QString period = periodCondition(store, from, to, &binds);
    const QString sql =
        QStringLiteral("SELECT l.%1, SUM(l.%2), SUM(l.%3) FROM %4 b JOIN %5 l ON "
                       "l.%6 = b.%6 WHERE %7 GROUP BY l.%1")
            .arg(q("Item"), q("Qty"), q("Amount"), q("Billl"), q("BillLines"), q("Bno"), period);
    QSqlQuery query;
    if (!runSum(store, c, query, sql, binds, error))
        return false;
    while (query.next()) {
        ItemSales item{query.value(0).toString(), query.value(1).toDouble(),
                       query.value(2).toDouble()};
        out->quantity += item.quantity;
        out->amount += item.amount;
        out->items << item;
    }
    if (readFailed(store, query, error)) {
        *out = SalesByItem();
        return false;
    }
    // The same order on every store, whatever its collation: by name, letter case ignored, and
    // names that differ only in case in a fixed order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(out->items.begin(), out->items.end(), [&](const ItemSales &a, const ItemSales &b) {
        const int order = collator.compare(a.item, b.item);
        return order != 0 ? order < 0 : a.item < b.item;
    });
    return true;
}

QString moneyText(double amount)
{
    // Summed money carries the binary fractions' noise: the sum is taken to the millionth of a
    // rupee first, then to the paisa, halves away from zero.
    const qint64 millionths = std::llround(amount * 1e6);
    const qint64 magnitude = millionths < 0 ? -millionths : millionths;
    const qint64 paise = (magnitude + 5000) / 10000;
    return QStringLiteral("%1%2.%3")
        .arg(millionths < 0 && paise ? QStringLiteral("-") : QString())
        .arg(paise / 100)
        .arg(paise % 100, 2, 10, QLatin1Char('0'));
}

} // namespace kovrano
