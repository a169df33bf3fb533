/*
 * Works out from a bill's marking, scheme, header and totals what its paper shows: the copy mark,
 * the title, the composition declaration, whether the taxes and the greeting are printed, the
 * taxable value after a before-tax discount, and its typeface.
 */
#include "billdocument.h"

#include "data/numberconversions.h"
#include "printing/band.h"

namespace kovrano {

QString copyMark(const BillDocument &bill)
{
    switch (bill.marking) {
    case BillMarking::Duplicate:
        return QStringLiteral("DUPLICATE");
    case BillMarking::Sample:
        return SampleMark;
    // Original and Provisional copies carry no mark.
    default:
        return QString();
    }
}

QString documentTitle(const BillDocument &bill)
{
    if (bill.marking == BillMarking::Provisional)
        return QStringLiteral("Provisional bill - not a tax invoice");
    // Of a bill from before its details were kept, neither the scheme nor the taxes are known.
    if (!bill.itemsRecorded)
        return QString();
    if (bill.scheme == BillScheme::Composition)
        return QStringLiteral("Bill of Supply");
    // A regular bill is titled a tax invoice only when the header has a GSTIN; without one it has
    // no title.
    return bill.header.gstin.isEmpty() ? QString() : QStringLiteral("Tax Invoice");
}

QString schemeStatement(const BillDocument &bill)
{
    if (bill.scheme != BillScheme::Composition || !bill.itemsRecorded)
        return QString();
    return QStringLiteral("Composition taxable person, not eligible to collect tax on supplies");
}

bool printsTaxes(const BillDocument &bill)
{
    // Only the scheme decides, so a provisional regular bill prints its taxes too.
    return bill.scheme != BillScheme::Composition;
}

bool printsGreeting(const BillDocument &bill)
{
    return bill.marking != BillMarking::Provisional;
}

QString taxableValue(const QString &gross, const QString &discount)
{
    // As the net total's arithmetic reads them.
    const QString taxable = NumberText(LeadingNumber(gross) - LeadingNumber(discount));
    // Compared as text, so the taxable value is printed only when its written difference is not
    // the gross text itself.
    return taxable == gross ? QString() : taxable;
}

QFont billFont(double points, bool semibold)
{
    return printFont(QStringLiteral("Lucida Sans"), points,
                     semibold ? QFont::DemiBold : QFont::Normal);
}

} // namespace kovrano
