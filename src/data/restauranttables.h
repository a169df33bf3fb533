#pragma once
// The restaurant's table numbers (REST_TABLE), which the bill screen lists in the table's own
// order. No screen writes them; they are set up from the command line.

#include "store.h"

#include <QList>
#include <QString>

namespace kovrano {

// Reads a list such as "1-12,20,21": positive numbers and rising ranges, separated by commas
// (blanks around them allowed). The numbers come out in the order written. False, with a sentence
// saying what is wrong, for anything else; a list of more than 10000 numbers is refused too.
bool parseTableNumbers(const QString &text, QList<qint64> *numbers, QString *error);

// "1-12,20,21": the numbers, runs of three or more consecutive ones written as ranges.
QString tableNumbersText(const QList<qint64> &numbers);

bool readTableNumbers(Store &store, QList<qint64> *numbers, QString *error);

// Replaces every row of REST_TABLE with the numbers, in their order, in one transaction.
bool replaceTableNumbers(Store &store, const QList<qint64> &numbers, QString *error);

} // namespace kovrano
