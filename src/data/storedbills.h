#pragma once
// A look at the bills table through a connection of its own, apart from the bill's own
// connection: whether a bill row handed to the store is really in the table as every other
// reader sees it. The bill screen says a bill is stored only once it has seen the row there.

#include "store.h"

#include <QString>
#include <optional>

namespace kovrano {

enum class BillPresence { Present, Absent, Unknown };

// Whether a Billl row added after the row with key afterKey holds the bill number, date and
// amount given as the texts the bill screen stored (Unknown, with the reason in error, when the
// store cannot answer).
BillPresence findBillAfter(Store &store, qint64 afterKey, const QString &number,
                           const QString &date, const QString &amount, QString *error);

} // namespace kovrano
