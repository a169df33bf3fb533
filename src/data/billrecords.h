#pragma once
// One stored bill read back whole: its Billl row and, for a bill settled since the details are
// kept, its totals, scheme and item lines.

#include "store.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace kovrano {

struct BillLineRecord
{
    int lineNo = 0;
    QString item, quantity, price, amount;
};
struct BillRecord
{
    QString number, date,
        amount; // Billl's three columns as texts (date dd/MM/yyyy as the reports show it)
    bool hasDetails = false; // false for bills settled before details were kept
    QString gross, cgst, sgst, discount, net, tableNo, userName;
    QString scheme, discountMode, rounding;
    QDateTime settledAt; // UTC
    QList<BillLineRecord> lines;
};
// The bill with that number, found through the index on Bno (never a scan); std::nullopt with
// *error empty when there is no such bill, with *error set when the store could not be read.
std::optional<BillRecord> readBill(Store &store, qint64 number, QString *error);

} // namespace kovrano
