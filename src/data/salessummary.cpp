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

// Runs one summing statement over the period on the bills' database; false with the reason.
bool runSum(Store &store, Connection &c, QSqlQuery &query, const QString &sql,
            const QVariantList &binds, QString *error)
{
    c = store.connect(Database::BillS);
    if (!c.isOpen()) {
        *error = c.errorText();
        return false;
    }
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
    // Each bill of the period with its details where it has them: the bill's number is the
    // details' unique key.
    const QString sql =
        QStringLiteral(
            "SELECT b.%1, COUNT(*), MIN(b.%2), MAX(b.%2), COUNT(d.%2), "
            "SUM(CASE WHEN d.%2 IS NULL THEN b.%3 END), SUM(d.%4), SUM(d.%5), "
            "SUM(CASE WHEN d.%6 = 'before-tax' THEN d.%4 - COALESCE(d.%5, 0) ELSE d.%4 END), "
            "SUM(d.%7), SUM(d.%8), SUM(b.%3) "
            "FROM %9 b LEFT JOIN %10 d ON d.%2 = b.%2 WHERE %11 GROUP BY b.%1 ORDER BY b.%1")
            .arg(q("bdate"), q("Bno"), q("amt"), q("Gross"), q("Discount"), q("DiscountMode"),
                 q("CGST"), q("SGST"), q("Billl"))
            .arg(q("BillDetails"), period);
    Connection c;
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
    QVariantList binds;
    const QString period = periodCondition(store, from, to, &binds);
    const QString sql =
        QStringLiteral("SELECT l.%1, SUM(l.%2), SUM(l.%3) FROM %4 b JOIN %5 l ON "
                       "l.%6 = b.%6 WHERE %7 GROUP BY l.%1")
            .arg(q("Item"), q("Qty"), q("Amount"), q("Billl"), q("BillLines"), q("Bno"), period);
    Connection c;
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
    out->period = days.total;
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
