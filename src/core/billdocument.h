#pragma once
// The printed bill as one document: the restaurant's header, the bill's lines and totals, the
// tax scheme it is made out under, and which copy it is (the original of a settled bill, a
// provisional print of a bill not yet settled, or a duplicate of a stored bill). The sheet and
// the receipt roll lay out the same document; the bill screen makes it from what it shows, a
// reprint from the stored bill.

#include "data/restaurantheader.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

namespace kovrano {

// Sample: the made-up bill that shows a new restaurant what its bills will look like.
enum class BillMarking { Original, Provisional, Duplicate, Sample };
enum class BillScheme { Regular, Composition };

struct BillDocumentLine
{
    QString number; // the line's own number, 1 to 6
    QString item;
    QString price;
    QString quantity;
    QString amount;
};

// Every text as the bill screen shows it (or as the store keeps it, for a duplicate).
struct BillDocument
{
    RestaurantHeader header;
    QString billNumber;
    QString table;
    QString date;
    QList<BillDocumentLine> lines; // the used lines only
    QString gross;
    // The value the taxes are worked out on, where it is not the gross: the gross less the
    // discount, when the discount comes off before tax. Empty otherwise.
    QString taxable;
    QString cgst;
    QString sgst;
    QString discount;
    QString net;
    BillScheme scheme = BillScheme::Regular;
    BillMarking marking = BillMarking::Original;
    // False for a stored bill settled before its items were kept: only its number, date and
    // net total are known, and the bill says so.
    bool itemsRecorded = true;
};

// What the paper says it is, in the order printed under the restaurant's name (the copy's mark
// stands above it): each empty when it is not printed.
QString copyMark(const BillDocument &bill);      // "DUPLICATE" on a reprint, SampleMark on a sample
QString documentTitle(const BillDocument &bill); // "Tax Invoice", "Bill of Supply", ...
QString schemeStatement(const BillDocument &bill); // the composition scheme's declaration
// Whether the two taxes are printed: a bill of supply charges none.
bool printsTaxes(const BillDocument &bill);
// Whether the greeting closes the bill: not on a bill that is not settled.
bool printsGreeting(const BillDocument &bill);

// The taxable value of a bill whose discount comes off before tax: the gross less the discount,
// written as the gross is; empty where that is the gross itself.
QString taxableValue(const QString &gross, const QString &discount);

inline const QString SampleMark = QStringLiteral("SAMPLE - not a bill");
inline const QString TaxableValueCaption = QStringLiteral("Taxable Value-:");
inline const QString BillGreeting = QStringLiteral("Thank You Visit Again");
inline const QString ItemsNotRecorded = QStringLiteral("Items not recorded for this bill");

// The restaurant's name is dark red on the screen and on paper; printed bills are in one
// typeface, normal or semibold.
inline const QColor BillDarkRed(128, 0, 0);
QFont billFont(double points, bool semibold);

} // namespace kovrano
