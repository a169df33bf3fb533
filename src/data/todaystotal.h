#pragma once
// The day's total takings: the sum of the stored bills' amounts for one date, with the date
// bound from the program's own clock rather than the database server's.

#include "store.h"

#include <QDate>
#include <optional>

namespace kovrano {

// The sum of amt over the Billl rows dated `day`; 0 when there is none. Nothing (and a message
// in error) when the store cannot answer.
std::optional<double> todaysTotal(Store &store, const QDate &day, QString *error);

} // namespace kovrano
