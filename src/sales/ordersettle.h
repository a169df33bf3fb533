#pragma once
// Settling a table's open order as a bill: its lines with something left on them are billed
// under the tax scheme, the bill takes the next number, and the bill's row, its details and every
// line are stored and the order closed, all in one transaction. An order changed on another
// terminal since it was shown is refused, with what changed.

#include "order.h"

#include "data/billrecords.h"
#include "data/sales/orderbook.h"
#include "data/taxscheme.h"

#include <QDate>
#include <optional>

namespace kovrano {

struct OrderSettlement
{
    OrderBook::Outcome outcome = OrderBook::Outcome::Failed;
    QString message; // why it was refused or failed
    BillRecord bill; // the bill as stored, with its number
};

// The bill the order makes, not yet numbered: its lines and figures, or the reason it cannot be
// made (no lines, a discount refused...) in *error.
std::optional<BillRecord> orderBill(const Order &order, const QString &discount,
                                    const TaxScheme &scheme, QString *error);

// Settles the table's open order. `seen` is the order as the operator saw it; without it, the
// order as it is read now.
OrderSettlement settleOrder(Store &store, qint64 table, const std::optional<OrderVersion> &seen,
                            const QString &discount, const TaxScheme &scheme, const OrderActor &who,
                            const QDate &day);

} // namespace kovrano
