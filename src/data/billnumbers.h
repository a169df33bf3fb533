#pragma once
// Numbering bills so that two terminals never hand out the same number: the next number is
// the last stored row's number plus one, and it is reserved by adding a row holding only that
// number, both in one step that no other terminal can come between (an immediate transaction on
// SQLite, a transaction-level advisory lock on PostgreSQL). The settled bill then fills in its
// own reserved row.

#include "store.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace kovrano {

struct ReservedBill
{
    qint64 key = -1; // the reserved row's insertion key
    QString number;  // its bill number, as the bill screen shows it
};

// The number that follows the last stored row's Bno (null when there is no row yet).
using NextBillNumber = std::function<QString(const QVariant &lastNumber)>;

// Reserves the next bill's numbered row on an open connection to the bills database. Nothing,
// with a message for the operator, when the store refuses.
std::optional<ReservedBill> reserveNextBill(Store &store, QSqlDatabase &db,
                                            const NextBillNumber &next, QString *error);

// Writes the settled bill's date and net total into its reserved row, in one transaction.
bool settleReservedBill(Store &store, QSqlDatabase &db, qint64 key, const QVariant &date,
                        const QVariant &amount, QString *error);

} // namespace kovrano
