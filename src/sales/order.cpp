/*
 * Builds the in-memory order from a stored row and from lines typed at the terminal, and derives
 * the bill's inputs from it. Every figure comes from parsing Decimal texts. A line's remaining
 * quantity is its quantity less every void. billLines, gross and lineCount count only lines whose
 * remaining quantity is above zero, in list order.
 */
#include "order.h"

namespace kovrano {

Order::Order(const OrderRow &stored)
    : m_table(stored.table), m_number(stored.number), m_version(stored.version),
      m_openedBy(stored.openedBy), m_openedAt(stored.openedAt)
{
    for (const OrderLineRow &row : stored.lines) {
        OrderLine line;
        line.key = row.key;
        line.round = row.round;
        line.foodId = row.foodId;
        line.item = row.item;
        line.station = row.station;
        line.note = row.note;
        line.addedBy = row.addedBy;
        // The store holds only texts this program checked; an unreadable one counts as 0.
        line.quantity = Decimal::parse(row.quantity).value_or(Decimal());
        line.price = Decimal::parse(row.price).value_or(Decimal());
        // Every void on the line adds to voided. For example, a line with quantity 3 and voids of
        // 1 and 2 has nothing remaining and drops out of the bill.
        for (const OrderVoidRow &v : row.voids)
            line.voided += Decimal::parse(v.quantity).value_or(Decimal());
        m_lines.append(line);
    }
}

std::optional<Decimal> orderQuantity(const QString &text)
{
    const std::optional<Decimal> value = Decimal::parse(text);
    // Zero, negative and unparseable texts all give nothing.
    if (!value || value->sign() <= 0)
        return std::nullopt;
    return value;
}

bool Order::addLine(qint64 foodId, const QString &item, const QString &quantity,
                    const QString &price, const QString &station, QString *error,
                    const QString &note)
{
    const std::optional<Decimal> q = orderQuantity(quantity);
    if (!q) {
        *error = QStringLiteral("\"%1\" is not a quantity: give a number above 0.").arg(quantity);
        return false;
    }
    // Unlike the quantity, a price of 0 is accepted; only a negative or unparseable price is
    // refused.
    const std::optional<Decimal> p = Decimal::parse(price);
    if (!p || p->sign() < 0) {
        *error = QStringLiteral("The price \"%1\" of %2 is not a number. Please check the item's "
                                "price in the food list.")
                     .arg(price, item);
        return false;
    }
    // The new line keeps key 0 and round 0, so it counts as neither stored nor sent.
    OrderLine line;
    line.foodId = foodId;
    line.item = item;
    line.quantity = *q;
    line.price = *p;
    line.station = station;
    line.note = note;
    m_lines.append(line);
    return true;
}

QList<NewOrderLine> Order::unstoredLines() const
{
    QList<NewOrderLine> out;
    for (const OrderLine &line : m_lines)
        if (!line.stored())
            out.append({line.foodId, line.item, line.quantity.toString(), line.price.toString(),
                        line.station, line.note});
    return out;
}

QList<ItemLineTexts> Order::billLines() const
{
    QList<ItemLineTexts> out;
    for (const OrderLine &line : m_lines)
        if (line.remaining().sign() > 0)
            out.append({line.price.toString(), line.remaining().toString(), QStringLiteral("0")});
    return out;
}

Decimal Order::gross() const
{
    Decimal sum;
    for (const OrderLine &line : m_lines)
        if (line.remaining().sign() > 0)
            sum += line.amount();
    return sum;
}

int Order::lineCount() const
{
    int n = 0;
    for (const OrderLine &line : m_lines)
        n += line.remaining().sign() > 0 ? 1 : 0;
    return n;
}

} // namespace kovrano
