#pragma once
// A table's order as a terminal works on it: the lines stored for the table (sent to the kitchen
// or not), the lines typed on this terminal and not stored yet, and the bill they make. Every
// figure is exact (Decimal); the bill's own arithmetic then runs on the lines' texts as the bill
// screen's does, so an order settles to the same figures as the same lines typed on the screen.

#include "billtotals.h"

#include "data/decimal.h"
#include "data/sales/orderbook.h"
#include "data/taxscheme.h"

#include <QList>
#include <QString>

namespace kovrano {

struct OrderLine
{
    qint64 key = 0; // 0 for a line typed here and not stored yet
    int round = 0;  // 0 while not sent to the kitchen
    qint64 foodId = 0;
    QString item, station, note, addedBy;
    Decimal quantity, price;
    Decimal voided; // taken off after it was stored

    bool stored() const { return key != 0; }
    bool sent() const { return round != 0; }
    Decimal remaining() const { return quantity - voided; }
    Decimal amount() const { return remaining() * price; }
};

class Order
{
public:
    Order() = default;
    explicit Order(qint64 table) : m_table(table) {}
    // The order as the store keeps it.
    explicit Order(const OrderRow &stored);

    qint64 table() const { return m_table; }
    qint64 number() const { return m_number; } // 0 until stored
    const OrderVersion &version() const { return m_version; }
    QString openedBy() const { return m_openedBy; }
    QDateTime openedAt() const { return m_openedAt; }
    const QList<OrderLine> &lines() const { return m_lines; }

    // A line typed here; false with the reason when the quantity or price is not a number
    // above 0.
    bool addLine(qint64 foodId, const QString &item, const QString &quantity, const QString &price,
                 const QString &station, QString *error, const QString &note = QString());
    // The lines typed here, as the store takes them.
    QList<NewOrderLine> unstoredLines() const;
    // The lines with something left on them (a line wholly taken off is not billed), as the
    // bill's arithmetic reads them.
    QList<ItemLineTexts> billLines() const;
    // How much the lines left come to, before taxes and discount.
    Decimal gross() const;
    int lineCount() const; // lines with something left

private:
    qint64 m_table = 0;
    qint64 m_number = 0;
    OrderVersion m_version;
    QString m_openedBy;
    QDateTime m_openedAt;
    QList<OrderLine> m_lines;
};

// A quantity as an order takes it: a number above 0, fractions allowed; nothing otherwise.
std::optional<Decimal> orderQuantity(const QString &text);

} // namespace kovrano
