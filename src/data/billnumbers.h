#pragma once
// Numbering bills so that two terminals never hand out the same number: the next number is
// the last stored row's number plus one, and it is taken by adding a row holding that number,
// both in one step that no other terminal can come between (an immediate transaction on SQLite,
// a transaction-level advisory lock on PostgreSQL). The settled bill then fills in its own row.

#include "store.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace kovrano {

struct NumberedBill
{
    qint64 key = -1; // the numbered row's insertion key
    QString number;  // its bill number, as the bill screen shows it
};

// The number that follows the last stored row, given as its Bno, bdate and amt the way the
// store holds them (empty when there is no row yet).
using NextBillNumber = std::function<QString(const QVariantList &lastRow)>;

// Begins the numbering transaction on an open connection to the bills database and adds the
// next bill's row: its number, and the date and amount when they are given (null leaves them
// empty). The caller commits or rolls back. Nothing, with the store's reason, when it refuses.
std::optional<NumberedBill> beginNextBill(Store &store, QSqlDatabase &db,
                                          const NextBillNumber &next, const QVariant &date,
                                          const QVariant &amount, QSqlError *error);

// Takes the next bill's number by adding its numbered row, committed at once. Nothing, with a
// message for the operator, when the store refuses.
std::optional<NumberedBill> reserveNextBill(Store &store, QSqlDatabase &db,
                                            const NextBillNumber &next, QString *error);

} // namespace kovrano
