/*
 * orderBill turns an order's billable lines into an unnumbered bill through the GST and net
 * calculations, passing on the reason when either refuses. settleOrder reads the table's open
 * order and refuses it if its version differs from the one the operator saw. It then builds the
 * bill and converts its date and amount for the store. Next it numbers the bill, stores its
 * details and closes the order on one database connection, rolling back on any refusal or failure
 * and committing only at the end. Refused marks what the data or order rules turned down; Failed
 * marks what the store could not do.
 */
#include "ordersettle.h"

#include "data/datetext.h"
#include "data/dialect.h"
#include "data/recordsource.h"
#include "data/storefailure.h"

#include <QSqlDatabase>

namespace kovrano {

std::optional<BillRecord> orderBill(const Order &order, const QString &discount,
                                    const TaxScheme &scheme, QString *error)
{
    const QList<ItemLineTexts> texts = order.billLines();
    if (texts.isEmpty()) {
        *error = QStringLiteral("Table %1's order has no lines to bill.").arg(order.table());
        return std::nullopt;
    }
    // Each bill text's line amount comes back in gst.amounts at the same index.
    const GstLines gst = calculateGstLines(texts, scheme);
    if (!gst.ok()) {
        *error = gst.error;
        return std::nullopt;
    }
    const NetResult net = calculateNet(gst.gross, gst.tax, gst.tax, discount, scheme);
    if (net.outcome != NetOutcome::Settled) {
        *error = net.message;
        return std::nullopt;
    }
    BillRecord bill;
    bill.amount = net.net;
    bill.hasDetails = true;
    bill.gross = gst.gross;
    bill.cgst = net.cgst;
    bill.sgst = net.sgst;
    bill.discount = discount;
    bill.net = net.net;
    bill.tableNo = QString::number(order.table());
    bill.scheme = schemeName(scheme.kind);
    bill.discountMode = discountName(scheme.discount);
    bill.rounding = roundingName(scheme.round);
    // n numbers the bill's lines from 1. billed indexes texts and gst.amounts, which hold only
    // lines with something left, so the same test skips lines here to keep both in step.
    int n = 0;
    int billed = 0;
    for (const OrderLine &line : order.lines()) {
        if (line.remaining().sign() <= 0)
            continue;
        bill.lines.append(
            {++n, line.item, texts[billed].quantity, texts[billed].price, gst.amounts[billed]});
        ++billed;
    }
    return bill;
}

OrderSettlement settleOrder(Store &store, qint64 table, const std::optional<OrderVersion> &seen,
                            const QString &discount, const TaxScheme &scheme, const OrderActor &who,
                            const QDate &day)
{
    OrderSettlement result;
    OrderBook book(store);
    QString error;
    const std::optional<OrderRow> stored = book.openOrder(table, &error);
    // No order with an empty error means the table has no open order, which is a refusal. An error
    // message means the read itself failed.
    if (!stored) {
        result.outcome = error.isEmpty() ? OrderBook::Outcome::Refused : OrderBook::Outcome::Failed;
        result.message =
            error.isEmpty() ? QStringLiteral("Table %1 has no open order.").arg(table) : error;
        return result;
    }
    const Order order(*stored);
    // Without a seen version, the order just read is compared with itself.
    const OrderVersion version = seen.value_or(order.version());
    if (order.version() != version) {
        result.outcome = OrderBook::Outcome::Refused;
        result.message = orderChangeText(*stored, version);
        return result;
    }
    std::optional<BillRecord> bill = orderBill(order, discount, scheme, &error);
    if (!bill) {
        result.outcome = OrderBook::Outcome::Refused;
        result.message = error;
        return result;
    }
    bill->date = dateText(day);
    bill->userName = who.user;
    // An invalid moment from the actor falls back to the current UTC time.
    bill->settledAt = who.at.isValid() ? who.at.toUTC() : QDateTime::currentDateTimeUtc();

    Connection &c = book.connection();
    // The outcome keeps OrderSettlement's default, Failed.
    if (!c.isOpen()) {
        result.message = c.errorText();
        return result;
    }
    QSqlDatabase db = c.database();
    const QString what = QStringLiteral("The bill could not be stored.");
    // Rolls back and returns the result as Failed, with the store's message naming the bills
    // database's location.
    auto failed = [&](const QSqlError &why) {
        db.rollback();
        result.outcome = OrderBook::Outcome::Failed;
        result.message = storeFailureMessage(what, why, store.location(Database::BillS));
        return result;
    };
    // The number, the row with its date and amount, the details, the lines and the order's
    // close: one transaction.
    QSqlError why;
    // The row's date and amount as the store takes the texts a bill screen hands over.
    QVariant date, amount;
    QString problem;
    const TableDef *bills = catalogue::table(QStringLiteral("Billl"));
    // The date and amount go through the "Billl" table's column definitions, as a screen's texts
    // would. A text those columns reject is a refusal, returned before anything is written here.
    if (!RecordSource::valueFromText(*bills->column(QStringLiteral("bdate")), bill->date, &date,
                                     &problem) ||
        !RecordSource::valueFromText(*bills->column(QStringLiteral("amt")), bill->amount, &amount,
                                     &problem)) {
        result.outcome = OrderBook::Outcome::Refused;
        result.message = problem;
        return result;
    }
    // The dialect turns the checked values into what the store holds, and beginNextBill yields the
    // bill's number.
    const std::optional<NumberedBill> numbered =
        beginNextBill(store, db, store.dialect().toStore(ColumnType::Date, date),
                      store.dialect().toStore(ColumnType::Decimal, amount), &why);
    if (!numbered)
        return failed(why);
    bill->number = numbered->number;
    // A problem text means the details themselves were turned down, so the work is rolled back as
    // a refusal. Without one, the store failed.
    if (!storeBillDetails(store, db, *bill, &why, &problem)) {
        if (!problem.isEmpty()) {
            db.rollback();
            result.outcome = OrderBook::Outcome::Refused;
            result.message = problem;
            return result;
        }
        return failed(why);
    }
    QString refusal;
    // The order closes only at the version checked above, tagged with the new bill number. A
    // refusal here rolls back the number and details already written.
    switch (OrderBook::closeBySettle(store, db, order.number(), version,
                                     QVariant(numbered->number.toLongLong()), who, &refusal,
                                     &why)) {
    case OrderBook::Outcome::Done:
        break;
    case OrderBook::Outcome::Refused:
        db.rollback();
        result.outcome = OrderBook::Outcome::Refused;
        result.message = refusal;
        return result;
    case OrderBook::Outcome::Failed:
        return failed(why);
    }
    // Nothing is kept until this commit succeeds.
    if (!db.commit())
        return failed(db.lastError());
    result.outcome = OrderBook::Outcome::Done;
    result.bill = *bill;
    return result;
}

} // namespace kovrano
