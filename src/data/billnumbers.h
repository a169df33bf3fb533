#pragma once
// Numbering bills so that two terminals never hand out the same number: the next number is
// the last stored row's number plus one, and it is taken by adding a row holding that number,
// both in one step that no other terminal can come between (an immediate transaction on SQLite,
// a transaction-level advisory lock on PostgreSQL, taken in a read-committed transaction so that
// the last row is read after the lock is held, whatever the server's default isolation). The
// settled bill then fills in its own row.

#include "store.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace kovrano {

struct NumberedBill
{
    qint64 key = -1; // the numbered row's insertion key
    QString number;  // its bill number, as the bill screen shows it
    // The row stored last before it, as its bound labels show it: Bno, bdate and amt (empty
    // texts when there is none).
    QString lastNumber, lastDate, lastAmount;
};

// Begins the numbering transaction on an open connection to the bills database and adds the
// next bill's row: its number, and the date and amount when they are given (null leaves them
// empty). The number is the last row's number read through LeadingNumber, plus one; should a
// stored bill already hold that number (a bill typed in by hand, or a copy put back), the bill
// takes the largest stored number plus one instead. The caller commits or rolls back. Nothing,
// with the store's reason, when it refuses.
std::optional<NumberedBill> beginNextBill(Store &store, QSqlDatabase &db, const QVariant &date,
                                          const QVariant &amount, QSqlError *error);

// Takes the next bill's number by adding its numbered row, committed at once. Nothing, with a
// message for the operator, when the store refuses.
std::optional<NumberedBill> reserveNextBill(Store &store, QSqlDatabase &db, QString *error);

// The bill numbers that more than one row of the bills table holds, smallest first, with how
// many rows hold each: a store used by programs of an older version at once may have them. Such a
// store keeps a plain index on the number instead of the unique one. False, with the reason,
// when the bills cannot be read.
bool repeatedBillNumbers(Store &store, QList<std::pair<qint64, int>> *repeats, QString *error);

} // namespace kovrano
